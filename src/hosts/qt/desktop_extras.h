// Window items beside the machine's own menus: View > "Full Screen" (the
// Alt+Enter command) and View > "Scanlines" (the CRT look, remembered);
// DISK > "New Disk Image..." (a blank formatted 2D or 2DD D88 image, saved
// where the user says and put into a drive at once) and, for each drive,
// "Write Protect" (the controller then refuses writes as a real drive does);
// KEY > "Key Mapping..." and HELP >
// "Keys" (the window's own shortcuts). UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <array>

class QAction;

namespace vexo {

class MainWindow;
class StatusBar;
struct Session;

// The list HELP > Keys shows.
QString windowShortcutsText();

class DesktopExtras : public QObject {
public:
    static constexpr const char* scanlinesKey = "view/scanlines";

    // session: the machine's drives and keys the items act on.
    DesktopExtras(MainWindow& window, StatusBar& status, Session& session);

    // Writes a blank image (2DD: 80 cylinders, else 40) to path and puts it into the drive.
    bool newDiskImage(int drive, const QString& path, bool twoDD);
    void setScanlines(bool on);

private:
    void chooseNewDiskImage();

    MainWindow& window;
    StatusBar& status;
    Session& session;
    QAction* scanlinesItem = nullptr;
    std::array<QAction*, 4> protectItems{};
};

}  // namespace vexo
