/* The BSTR routines as a program written in C uses them. */
#include "platform/ole/bstr.h"

unsigned int BstrFromC(void) {
  static const OLECHAR text[] = {'h', 'o', 'l', 'a', 0};
  BSTR b = SysAllocString(text);
  unsigned int length = SysStringLen(b);
  SysFreeString(b);
  return length;
}
