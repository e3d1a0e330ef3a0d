// Keys for every keyboard: a dialog listing each key of the emulated keyboard
// with the host keys that press it. "Add Key..." takes a new host key for the
// chosen key by pressing it (a key that pressed another one is named and
// moves over), "Remove Added Keys" drops the user's keys of it, "Restore
// Defaults", and "Export..." / "Import..." a text file of lines
// "HOSTKEY = MZKEY". The map is kept in the settings. UI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "hosts/qt/key_map.h"

class QTableWidget;
class QSettings;

namespace vexo {

struct MachineContext;

class KeyMappingDialog : public QDialog {
public:
    static constexpr const char* settingsKey = "keys/userMap";

    // m: the machine whose key table the keys are shown and mapped in.
    KeyMappingDialog(QWidget* parent, const MachineContext& m);

    // The user's key map from the settings (before the window takes keys) and into them.
    static void restore(QSettings& store);
    static void store(QSettings& store);

    // Gives the emulated key at `index` of the list the host key; the MZ key
    // it pressed before, or "" (the caller asks before a key moves).
    QString previousTarget(int code) const;
    void addKey(int index, int code);
    void removeAddedKeys(int index);
    void restoreDefaults();
    // Lines "HOSTKEY = MZKEY"; import returns the lines it could not use.
    QString exportText() const;
    QStringList importText(const QString& text);
    // The host keys the list shows for the emulated key at index.
    QString hostKeysShown(int index) const;
    static int indexOfKey(const QString& caption);

private:
    void fill();
    void captureKeyFor(int index);
    void changed();

    const MachineContext& m;
    QTableWidget* table;
};

}  // namespace vexo
