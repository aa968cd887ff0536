#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class Form1;

// The start-up procedures of module Main.
namespace Main {

// Derives the application title from the product name and sets it.
void SetAppTitle();
// The title SetAppTitle derives from a name: the name cut at its last blank, again and again
// while it is longer than 40 characters. A name with no blank left to cut at stays as it is.
QString TitleFromProductName(const QString &productName);

// On one start in a hundred, opens the home page in the user's web browser. Throws Failure when
// the browser cannot be started.
void OpenHomePageByChance();

// Themes the window from the skin file x/o.cjs in the program folder, if there is one: the
// window, frames and options take the button-face colour, then the skin is loaded and applied.
// A skin file that cannot be used throws Failure; the colour changes made before stay.
void ApplySkin(Form1 &form);

// The random draw: seeds from the time of day and returns r with 0 <= r < 1. An empty function
// restores it.
using RandomDraw = std::function<double()>;
void SetRandomDraw(RandomDraw draw);
// Opens an address in the user's web browser; returns false when it could not. An empty function
// restores QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl &address)>;
void SetUrlOpener(UrlOpener opener);

} // namespace Main
