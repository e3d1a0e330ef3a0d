/*
 * Keeps the two view choices as text under fixed keys and hands back to the window only text it
 * recognises. Both functions use a default QSettings, so the application's and organisation's
 * names must be set before either runs.
 */
#include "hosts/qt/view_settings.h"

#include <QSettings>

#include "hosts/qt/main_window.h"

namespace vexo {

namespace {

constexpr const char* aspectKey = "view/aspect";
constexpr const char* integerKey = "view/integerScaling";
constexpr const char* fourByThreeName = "4:3";
constexpr const char* squareName = "square";

}  // namespace

void restoreViewChoices(MainWindow& window) {
    const QSettings settings;
    // A missing key gives an empty string, which matches neither name, so no setter is called.
    const QString aspect = settings.value(aspectKey).toString();
    if (aspect == fourByThreeName) window.setViewAspect(ViewAspect::fourByThree);
    if (aspect == squareName) window.setViewAspect(ViewAspect::squarePixels);
    // Only the two values written count; anything else keeps the default.
    const QString integer = settings.value(integerKey).toString();
    if (integer == "true" || integer == "false") window.setIntegerScaling(integer == "true");
}

void saveViewChoices(const MainWindow& window) {
    QSettings settings;
    settings.setValue(aspectKey, window.frameView().aspect() == ViewAspect::fourByThree ? fourByThreeName : squareName);
    // Written as the exact words restoreViewChoices compares with.
    settings.setValue(integerKey, window.frameView().integerScaling() ? "true" : "false");
}

}  // namespace vexo
