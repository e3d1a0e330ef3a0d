// The Debug menu and the debugger window: registers and flags (editable while
// stopped), the disassembly around PC, the breakpoint list with enable and
// disable, a memory view with edit and search, the 8255/PIO/8253 state, the
// trace, and run, stop and step buttons with their keys (F5 run, Shift+F5
// stop, F11 step into, F10 step over, Shift+F11 step out). The window follows
// the engine (debugger/engine.h): when the machine stops at a breakpoint it
// comes up showing where and why. UI thread only.
#pragma once

#include <QObject>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vexo {

struct MachineContext;

class DebugEngine;
class MainWindow;

class DebuggerWindow : public QWidget {
public:
    // engine: the debugger watching m, the machine shown.
    DebuggerWindow(QWidget* owner, DebugEngine& engine, MachineContext& m);
    // Reads the engine and the machine again into every view.
    void refresh();
    // Checks for a new stop (the timer calls it every 100 ms): shows the window and refreshes.
    void poll();
    // Runs one debugger command line (the breakpoint field); its answer goes to the status line.
    void runCommand(const QString& line);
    // The memory view's start address after a search (hex or text), or -1.
    int searchMemory(const QString& what, bool hex);

private:
    DebugEngine& engine;
    MachineContext& machineShown;
    QLabel* status;
    QPushButton *runButton, *stopButton, *intoButton, *overButton, *outButton;
    QLineEdit* registerFields[15];
    QCheckBox* flagBoxes[8];
    QListWidget* disassembly;
    QListWidget* breakList;
    QLineEdit* commandField;
    QComboBox* memorySpace;
    QLineEdit* memoryAddress;
    QPlainTextEdit* memoryText;
    QLineEdit* pokeField;
    QLineEdit* searchField;
    QCheckBox* searchHex;
    QPlainTextEdit* devicesText;
    QPlainTextEdit* traceText;
    QCheckBox* traceOn;
    QTimer* timer;
    uint64_t shownStop = 0;
    bool wasStopped = false;
    bool filling = false;  // refresh is filling the views: their change signals are not edits

    void fillRegisters(bool editable);
    void fillDisassembly();
    void fillBreakpoints();
    void fillMemory();
    void registerEdited(int index);
    void flagToggled(int bit);
    void poke();
};

// Adds the Debug menu ("Debugger...") before the Alt keys' menu; the window is
// made on first use. Returns the window (hidden until opened).
DebuggerWindow* installDebugMenu(MainWindow& window, DebugEngine& engine, MachineContext& m);

}  // namespace vexo
