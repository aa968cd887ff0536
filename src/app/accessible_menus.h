#pragma once

// Open pop-up menus as children of the application in the accessibility tree. Qt leaves pop-ups
// out of it and tells a screen reader of a menu only as it opens; with this, a menu that is open
// (the edit menu of a pane, with "Why is this line different?") is found by walking the tree, and
// each of its entries by its name.
namespace AccessibleMenus {

// Once, before the application object is first asked for its accessible interface.
void install();

} // namespace AccessibleMenus
