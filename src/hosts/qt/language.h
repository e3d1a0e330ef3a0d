// The language of the window's texts. The texts in the code are the
// machine's own (Japanese items and all, as the program always showed them);
// English comes from a translation compiled from translations/vexotrun_en.ts
// and built into the program. English is the default unless the system
// language is Japanese; the choice made in the Language menu is remembered.
//
// Menus and dialogs keep their source texts: menu items made with
// trackText follow every switch, dialogs are built in the current language.
#pragma once

#include <QString>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace vexo {

enum class UiLanguage { machine, english };

// The translation context of every text of the program.
inline constexpr const char* textContext = "Vexo";

// The text in the current language (the source text when it has no translation).
QString tx(const char* source);
QString tx(const std::string& source);

// Installs the language's translation (UI thread). False when its
// translation could not be loaded: the texts stay as they are.
bool applyLanguage(UiLanguage language);
UiLanguage currentLanguage();
// English unless the system's language is Japanese.
UiLanguage systemLanguage();
// The remembered choice (QSettings), else the system's; and remembering one.
UiLanguage savedLanguage();
void saveLanguage(UiLanguage language);

// Menu texts that follow the language: the source is kept with the action
// (or the popup's action) and retranslateMenus sets every kept text again.
void trackText(QAction* action, const char* source);
void trackTitle(QMenu* menu, const char* source);
void retranslateMenus(QWidget* root);

// The "Language" popup with one checkable item per language; choosing one
// applies and remembers it.
QMenu* addLanguageMenu(QMenu* parent);

}  // namespace vexo
