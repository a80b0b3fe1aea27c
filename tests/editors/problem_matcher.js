// Applies the problem matcher of the VS Code task in docs/guide.md to an error list
// and prints each match as file|line|col|message.
// Usage: node problem_matcher.js docs/guide.md errors.err
const fs = require("fs");
const [readme, list] = process.argv.slice(2);
const text = fs.readFileSync(readme, "utf8");
const block = text.match(/```json\n([\s\S]*?"problemMatcher"[\s\S]*?)```/);
if (!block) {
  console.error("no tasks.json with a problemMatcher in " + readme);
  process.exit(2);
}
const task = JSON.parse(block[1]).tasks[0];
const pattern = task.problemMatcher.pattern;
const regexp = new RegExp(pattern.regexp);
for (const line of fs.readFileSync(list, "utf8").split("\n")) {
  const m = regexp.exec(line);
  if (!m) continue;
  const column = pattern.column ? m[pattern.column] || "" : "";
  console.log([m[pattern.file], m[pattern.line], column, m[pattern.message].trim()].join("|"));
}
