/*
 * Sets the form's mouse pointer from the mouse-move handlers of the form and its controls. Each
 * handler hands the form to one of two rules, which read the current pointer before they change
 * it. No state is kept here: the form's own pointer is all that the rules share.
 */
#include "app/form1.h"

// The hover pointer: a hand over the push buttons, the default arrow over everything else, and
// neither ever replaces the hourglass of a running command.
namespace {

void applyDefaultPointerRule(Form1 &form)
{
    // The rules never end an hourglass themselves: until other code sets a different pointer, both
    // stay without effect.
    if (form.MousePointer() != Form1::Pointer::Hourglass)
        form.setMousePointer(Form1::Pointer::Default);
}

void applyHandPointerRule(Form1 &form)
{
    // The picture is not chosen here; Form_Load passes the cursor file to setMouseIcon.
    if (form.MousePointer() != Form1::Pointer::Hourglass)
        form.setMousePointer(Form1::Pointer::Custom);
}

} // namespace

void Form1::Form_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::Frame1_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::Frame2_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::Frame3_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::RichTextBox1_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::RichTextBox2_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::RichTextBox3_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::RichTextBox4_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::Option1_MouseMove() { applyDefaultPointerRule(*this); }
void Form1::Option2_MouseMove() { applyDefaultPointerRule(*this); }
// The hand is set on the form, not on the button, so it takes a move handled by one of the
// default-pointer handlers above to remove it.
void Form1::PushButton1_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton2_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton3_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton4_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton5_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton6_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton7_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton8_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton9_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton10_MouseMove() { applyHandPointerRule(*this); }
void Form1::PushButton11_MouseMove() { applyHandPointerRule(*this); }
