/*
 * Derives the application title from the product name and, on a random draw, opens the home page.
 * The draw and the browser call each go through a replaceable function kept in a function-local
 * static. While that function is empty the built-in behaviour runs, so a replacement counts only
 * for calls made after it is set.
 */
#include "app/main_startup.h"

#include "platform/download_folders.h"
#include "platform/failure.h"
#include "platform/runtime.h"
#include "support/web_addresses.h"

#include <QDesktopServices>

#include <chrono>
#include <random>

namespace Main {

namespace {

RandomDraw &randomDraw()
{
    static RandomDraw current;
    return current;
}

UrlOpener &urlOpener()
{
    static UrlOpener current;
    return current;
}

double drawSeededFromTheTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937_64 generator(static_cast<std::uint64_t>(now.count()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

} // namespace

void SetRandomDraw(RandomDraw draw) { randomDraw() = std::move(draw); }

void SetUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

QString TitleFromProductName(const QString &productName)
{
    QString title = productName;
    // The cut comes before the length test, so a short name loses its last word too: "Alpha Beta"
    // becomes "Alpha".
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            break;
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

void SetAppTitle()
{
    Runtime::SetAppTitleText(TitleFromProductName(QString::fromLatin1(Runtime::kProductName)));
}

void OpenHomePageByChance()
{
    const double r = randomDraw() ? randomDraw()() : drawSeededFromTheTime();
    // n runs from 1 to 100; a draw of 0.065 gives 6 + 1 = 7 and goes on.
    const int n = static_cast<int>(r * 100) + 1;
    if (n != 7)
        return;
    const QUrl address(QString::fromLatin1(kHomePageAddress));
    bool opened = false;
    // The browser started here gets the data and temporary folders that the user gave.
    DownloadFolders::RunWithFoldersOpen(
        [&] { opened = urlOpener() ? urlOpener()(address) : QDesktopServices::openUrl(address); });
    // Still false if the callback never ran.
    if (!opened)
        throw Failure(QStringLiteral("The web browser could not be started to open ")
                      + address.toString());
}

} // namespace Main
