/*
 * Offers the state store's numbered slots in a Save and a Load menu, with quick commands for the
 * slot used last. Menu items and the Ctrl keys end in the same three methods, saveSlot, loadSlot
 * and undoLoad. Each asks the store to do the work, shows the store's message on failure, and on
 * success refreshes the items and reports it. lastSlot moves only after a successful save or load,
 * so a failed attempt does not redirect the quick commands.
 */
#include "hosts/qt/state_menu.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>

#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr int stateMessageMs = 4000;
constexpr int menuPictureSize = 64;

// The slots' pictures are shown larger than the icons of other menus.
class PictureMenuStyle : public QProxyStyle {
public:
    // Menus take their icon size from this one metric; the others pass through to the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return menuPictureSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

StateMenu::StateMenu(MainWindow& w, StatusBar& s, MachineContext& m, const QString& folder)
    : QObject(&w), window(w), status(s), store(m, folder.toStdString()), top(new QMenu(tx("State"), &w)) {
    top->setObjectName("stateMenu");
    // The State menu sits before the Alt keys' menu.
    if (QMenu* altKeys = window.popupAt(altKeysPopup))
        window.menuBar()->insertMenu(altKeys->menuAction(), top);
    else
        window.menuBar()->addMenu(top);

    QMenu* saveMenu = top->addMenu(tx("Save State"));
    QMenu* loadMenu = top->addMenu(tx("Load State"));
    for (QMenu* m : {saveMenu, loadMenu}) {
        auto* style = new PictureMenuStyle;
        // setStyle does not take ownership, so the menu is made the parent and deletes its style
        // with itself.
        style->setParent(m);
        m->setStyle(style);
    }
    for (int slot = 1; slot <= SaveStates::slotCount; ++slot) {
        // Created without text: refresh, called at the end of the constructor, fills in both
        // menus.
        QAction* save = saveMenu->addAction(QString());
        save->setObjectName(QString("saveState%1").arg(slot));
        connect(save, &QAction::triggered, this, [this, slot] { saveSlot(slot); });
        // Slots count from 1 and the arrays from 0, so slot 1 is kept at index 0.
        saveItems[static_cast<std::size_t>(slot - 1)] = save;
        QAction* load = loadMenu->addAction(QString());
        load->setObjectName(QString("loadState%1").arg(slot));
        connect(load, &QAction::triggered, this, [this, slot] { loadSlot(slot); });
        loadItems[static_cast<std::size_t>(slot - 1)] = load;
    }
    top->addSeparator();
    // The part after the tab is only displayed in the shortcut column. No shortcut is registered;
    // eventFilter handles the key.
    QAction* quickSave = top->addAction(tx("Quick Save") + "\tCtrl+F11");
    quickSave->setObjectName("quickSave");
    // Reads lastSlot when the item is chosen, so it follows later saves and loads.
    connect(quickSave, &QAction::triggered, this, [this] { saveSlot(lastSlot); });
    QAction* quickLoad = top->addAction(tx("Quick Load") + "\tCtrl+F12");
    quickLoad->setObjectName("quickLoad");
    connect(quickLoad, &QAction::triggered, this, [this] { loadSlot(lastSlot); });
    undoItem = top->addAction(tx("Undo Load State"));
    undoItem->setObjectName("undoLoadState");
    connect(undoItem, &QAction::triggered, this, [this] { undoLoad(); });
    connect(top, &QMenu::aboutToShow, this, [this] { refresh(); });
    refresh();
    window.installEventFilter(this);
}

// Builds one text for both menus, such as "Slot 3   2026-12-15 15:45:12" or "Slot 3   (empty)",
// with a star after the slot used last.
void StateMenu::refresh() {
    for (int slot = 1; slot <= SaveStates::slotCount; ++slot) {
        const auto i = static_cast<std::size_t>(slot - 1);
        QString text = tx("Slot %1").arg(slot);
        QIcon picture;
        const bool used = store.slotUsed(slot);
        if (used) {
            const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(store.slotTime(slot)));
            text += "   " + when.toString("yyyy-MM-dd hh:mm:ss");
            const QPixmap pixmap(QString::fromStdString(store.picturePath(slot)));
            // A picture that is missing or unreadable leaves the icon empty; the slot can still be
            // loaded.
            if (!pixmap.isNull()) picture = QIcon(pixmap);
        } else {
            text += "   " + tx("(empty)");
        }
        if (slot == lastSlot) text += "  *";
        for (QAction* a : {saveItems[i], loadItems[i]}) {
            a->setText(text);
            // Set even when empty, so a slot that is no longer used loses its old picture.
            a->setIcon(picture);
        }
        // Only loading needs a used slot; the save items stay enabled.
        loadItems[i]->setEnabled(used);
    }
    undoItem->setEnabled(store.canUndo());
}

bool StateMenu::saveSlot(int slot) {
    std::string message;
    const QImage frame = window.frameView().frameImage();
    if (!store.save(slot, message)) {
        status.showMessage(QString::fromStdString(message), stateMessageMs);
        return false;
    }
    // The picture as the screen was when the state was taken.
    frame.scaled(pictureWidth, pictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(QString::fromStdString(store.picturePath(slot)), "PNG");
    lastSlot = slot;
    // Has to come after the picture is written and lastSlot is set, since refresh reads both.
    refresh();
    status.showMessage(tx("State saved to slot %1").arg(slot), stateMessageMs);
    return true;
}

bool StateMenu::loadSlot(int slot) {
    std::string message;
    if (!store.load(slot, message)) {
        status.showMessage(QString::fromStdString(message), stateMessageMs);
        return false;
    }
    // After loading slot 5, Quick Save writes to slot 5 as well.
    lastSlot = slot;
    refresh();
    status.showMessage(tx("State loaded from slot %1").arg(slot), stateMessageMs);
    return true;
}

// Leaves lastSlot alone: the quick commands keep pointing at the slot that was loaded.
bool StateMenu::undoLoad() {
    std::string message;
    if (!store.undoLoad(message)) {
        status.showMessage(QString::fromStdString(message), stateMessageMs);
        return false;
    }
    refresh();
    status.showMessage(tx("The state before the last load is back"), stateMessageMs);
    return true;
}

bool StateMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key acts once, because its repeats are passed on unhandled. Further modifiers held
    // along with Ctrl make no difference.
    if (!key->modifiers().testFlag(Qt::ControlModifier) || key->isAutoRepeat()) return false;
    if (key->key() == quickSaveKey) {
        saveSlot(lastSlot);
        // True ends the event here, so the window does not handle the key press as well.
        return true;
    }
    if (key->key() == quickLoadKey) {
        loadSlot(lastSlot);
        return true;
    }
    return false;
}

}  // namespace vexo
