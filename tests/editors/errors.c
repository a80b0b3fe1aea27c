/* Fifteen distinct error lines for gcc. */
int f1(void) { return a1; }
/* Each function uses its own undeclared name, because gcc reports such a name only once for each
   function it appears in. */
int f2(void) { return a2; }
int f3(void) { return a3; }
int f4(void) { return a4; }
int f5(void) { return a5; }
int f6(void) { return a6; }
int f7(void) { return a7; }
int f8(void) { return a8; }
int f9(void) { return a9; }
int f10(void) { return a10; }
int f11(void) { return a11; }
int f12(void) { return a12; }
int f13(void) { return a13; }
int f14(void) { return a14; }
int f15(void) { return a15; }
