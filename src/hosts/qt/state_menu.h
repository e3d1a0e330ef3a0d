// The State menu: "Save State" and "Load State" with ten slots for the medium
// in use, each item showing when it was saved and a small picture of the
// screen then; "Quick Save" (Ctrl+F11) and "Quick Load" (Ctrl+F12) on the
// slot used last, keys no emulated keyboard has; "Undo Load State". States
// live in the program's data folder (session/save_states.h). Alt+F8 stays
// the State Save it always was. UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "session/save_states.h"

class QAction;
class QMenu;

namespace vexo {

struct MachineContext;

class MainWindow;
class StatusBar;

class StateMenu : public QObject {
public:
    static constexpr int quickSaveKey = Qt::Key_F11;  // with Ctrl
    static constexpr int quickLoadKey = Qt::Key_F12;  // with Ctrl
    static constexpr int pictureWidth = 160, pictureHeight = 100;

    // m: the machine whose states are saved; folder: where the states are
    // kept (the program's data folder).
    StateMenu(MainWindow& window, StatusBar& status, MachineContext& m, const QString& folder);

    bool saveSlot(int slot);
    bool loadSlot(int slot);
    bool undoLoad();
    int currentSlot() const { return lastSlot; }
    QMenu* menu() const { return top; }
    // Brings the items' texts, pictures and enabled states up to date (on opening).
    void refresh();
    const SaveStates& states() const { return store; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window;
    StatusBar& status;
    SaveStates store;
    QMenu* top;
    std::array<QAction*, SaveStates::slotCount> saveItems{};
    std::array<QAction*, SaveStates::slotCount> loadItems{};
    QAction* undoItem = nullptr;
    int lastSlot = 1;
};

}  // namespace vexo
