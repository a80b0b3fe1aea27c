/*
 * Gives a C++ compiler a size mismatch and an undeclared name.
 */
#include <array>

std::array<int, 16> make();

int main() {
  std::array<int, 8> a = make();
  return a[0] + undefined_name;
}
