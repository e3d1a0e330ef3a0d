/*
 * Adds the desktop window's own items to menus that already exist, looking each menu up by name
 * and leaving its items out when the lookup gives null. The constructor does all the wiring; after
 * that the work happens in the actions' handlers, which act on the running session's machine, the
 * frame view and the status bar. A new disk passes from three dialogs to newDiskImage, which
 * builds the image, writes the file and only then inserts it. The scanline choice is kept in
 * QSettings and read back at construction.
 */
#include "hosts/qt/desktop_extras.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <mutex>

#include "base/file_io.h"
#include "formats/disk_layout.h"
#include "hosts/qt/key_mapping_dialog.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "session/commands.h"
#include "session/session.h"
#include "session/window_events.h"

namespace vexo {

namespace {

constexpr int extrasMessageMs = 5000;

}  // namespace

// Each line is a key, a tab and its action. The list is plain text, not built from the key
// handling, so a changed shortcut has to be changed here too.
QString windowShortcutsText() {
    return tx(
        "The window's own keys (no emulated keyboard has them):\n"
        "F11 (held)\tTurbo\n"
        "F12\tScreenshot\n"
        "Ctrl+F11\tQuick Save (State menu)\n"
        "Ctrl+F12\tQuick Load (State menu)\n"
        "Alt+Enter\tFull Screen\n"
        "Alt+F1\tPAUSE\n"
        "Alt+F2\tInformation Screen\n"
        "Alt+F3\tSound Mode\n"
        "Alt+F4, Shift+Alt+F4\tMemory Dump\n"
        "Alt+F5\tIPL SW.\n"
        "Alt+F8\tState Save\n"
        "Alt+F9 / Alt+F10\tClock Down / Up\n"
        "Alt+F11\tColor / Green\n"
        "Alt+F12\tRESET\n"
        "Every other key goes to the machine (KEY > Key Mapping... changes which).");
}

// The window is the QObject parent and so deletes this object; the handlers connected with this as
// context are disconnected at that point.
DesktopExtras::DesktopExtras(MainWindow& w, StatusBar& s, Session& running)
    : QObject(&w), window(w), status(s), session(running) {
    if (QMenu* view = window.popupAt(viewPopup)) {
        view->addSeparator();
        QAction* full = view->addAction(tx("Full Screen") + "\tAlt+Enter");
        full->setObjectName("viewFullScreen");
        // Goes through the same host key entry as the keyboard, so menu and Alt+Enter share one
        // path.
        connect(full, &QAction::triggered, this, [this] {
            onHostKey(session, {PcKey::enter, KeyAction::press, true});
        });
        scanlinesItem = view->addAction(tx("Scanlines"));
        scanlinesItem->setObjectName("viewScanlines");
        scanlinesItem->setCheckable(true);
        // triggered comes only from the user's choice, not from setChecked, so the restore below
        // does not write the setting back.
        connect(scanlinesItem, &QAction::triggered, this, [this](bool on) {
            setScanlines(on);
            QSettings().setValue(scanlinesKey, on ? "true" : "false");
        });
        // A missing setting reads as an empty string, which leaves scanlines off on a first run.
        setScanlines(QSettings().value(scanlinesKey).toString() == "true");
    }
    if (QMenu* disk = window.popupAt("DISK")) {
        // With an empty menu first is null, and Qt then appends; otherwise the order becomes new
        // item, separator, old first item.
        QAction* first = disk->actions().isEmpty() ? nullptr : disk->actions().front();
        auto* create = new QAction(tx("New Disk Image..."), disk);
        create->setObjectName("newDiskImage");
        disk->insertAction(first, create);
        disk->insertSeparator(first);
        connect(create, &QAction::triggered, this, [this] { chooseNewDiskImage(); });
        for (int d = 0; d < 4; ++d) {
            QMenu* drive = window.popupAt(QString("DISK/DRIVE %1").arg(d + 1));
            if (drive == nullptr) continue;
            QAction* protect = drive->addAction(tx("Write Protect"));
            protect->setObjectName(QString("writeProtectDrive%1").arg(d + 1));
            protect->setCheckable(true);
            connect(protect, &QAction::triggered, this, [this, d](bool on) {
                setDriveWriteProtected(session.machine, d, on);
                status.showMessage(
                    on ? tx("Drive %1 is write-protected").arg(d + 1) : tx("Drive %1 may be written").arg(d + 1),
                    extrasMessageMs);
            });
            // The tick is read from the machine whenever the menu opens, since the protection can
            // change without this item being used.
            connect(drive, &QMenu::aboutToShow, protect,
                    [this, protect, d] { protect->setChecked(driveWriteProtected(session.machine, d)); });
            protectItems[static_cast<std::size_t>(d)] = protect;
        }
    }
    {
        // Runs whether or not there is a KEY menu, so stored mappings apply either way.
        QSettings settings;
        KeyMappingDialog::restore(settings);
    }
    if (QMenu* keys = window.popupAt("KEY")) {
        keys->addSeparator();
        QAction* mapping = keys->addAction(tx("Key Mapping..."));
        mapping->setObjectName("keyMapping");
        connect(mapping, &QAction::triggered, this, [this] {
            // The modal dialog receives the key releases from here on, so a key still down would
            // stay held in the machine.
            window.releaseHeldKeys();
            KeyMappingDialog dialog(&window, session.machine);
            dialog.exec();
        });
    }
    if (QMenu* help = window.popupAt("HELP")) {
        QAction* shortcuts = help->addAction(tx("Keys"));
        shortcuts->setObjectName("helpKeys");
        connect(shortcuts, &QAction::triggered, this, [this] {
            window.releaseHeldKeys();
            QMessageBox::information(&window, tx("Keys"), windowShortcutsText());
        });
    }
}

// Neither stores the choice nor needs the menu item: without a View menu the frame view still
// changes.
void DesktopExtras::setScanlines(bool on) {
    window.frameView().setScanlines(on);
    if (scanlinesItem) scanlinesItem->setChecked(on);
}

// drive counts from 0, while messages show it from 1. The disk's name is the file name without its
// last extension, cut to 16 characters: "my.games.d88" gives "my.games".
bool DesktopExtras::newDiskImage(int drive, const QString& path, bool twoDD) {
    const std::vector<uint8_t> image = blankD88Image(twoDD, QFileInfo(path).completeBaseName().left(16).toStdString());
    const FileWriteResult written = replaceFileBytes(path.toStdString(), image);
    if (written != FileWriteResult::ok) {
        // The two-argument arg fills both places in one pass, so a "%2" inside the path is not
        // replaced.
        status.showMessage(
            tx("Cannot write %1: %2").arg(path, QString::fromStdString(lastWriteProblem(path.toStdString(), written))),
            extrasMessageMs);
        return false;
    }
    // The file is already written here, so a refused insert returns false but leaves it on disk.
    if (!insertDisk(session.machine, drive, path.toStdString(), true)) return false;
    status.showMessage(tx("New disk %1 is in drive %2").arg(QFileInfo(path).fileName()).arg(drive + 1),
                       extrasMessageMs);
    return true;
}

// Cancelling any of the three dialogs returns before anything is written.
void DesktopExtras::chooseNewDiskImage() {
    window.releaseHeldKeys();
    bool ok = false;
    const QStringList kinds = {tx("2D (40 cylinders, 320 KB)"), tx("2DD (80 cylinders, 640 KB)")};
    const QString kind =
        QInputDialog::getItem(&window, tx("New Disk Image"), tx("A blank formatted disk:"), kinds, 0, false, &ok);
    if (!ok) return;
    const QStringList drives = {"1", "2", "3", "4"};
    const QString drive =
        QInputDialog::getItem(&window, tx("New Disk Image"), tx("Put it into drive:"), drives, 0, false, &ok);
    if (!ok) return;
    const QString path = QFileDialog::getSaveFileName(&window, tx("New Disk Image"), QString(), "D88 (*.d88)");
    if (path.isEmpty()) return;
    // Drive "1" becomes index 0; "game" becomes "game.d88", while "GAME.D88" stays as typed. The
    // kind is compared with the same translated text that was offered, so it works in any
    // language.
    newDiskImage(drive.toInt() - 1, path.endsWith(".d88", Qt::CaseInsensitive) ? path : path + ".d88",
                 kind == kinds[1]);
}

}  // namespace vexo
