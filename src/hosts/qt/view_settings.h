// The view's aspect and integer scaling, remembered between runs (QSettings).
// Only the desktop program restores them at start and saves a choice made in
// the View menu; tests that set the view directly leave the settings alone.
#pragma once

namespace vexo {

class MainWindow;

// Sets the remembered aspect and scaling on the window; a value that cannot be
// read leaves the default.
void restoreViewChoices(MainWindow& window);
void saveViewChoices(const MainWindow& window);

}  // namespace vexo
