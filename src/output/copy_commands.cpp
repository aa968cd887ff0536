#include "app/form1.h"

// "Copy Result #1 To Clipboard" and "Copy Result #2 To Clipboard".
void Form1::PushButton8_Click() { }
void Form1::PushButton9_Click() { }
