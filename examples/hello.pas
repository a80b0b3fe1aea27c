program hello;

var
  count: integer;

begin
  count := ;
  writeln('Hello, ', nmae);
end.
