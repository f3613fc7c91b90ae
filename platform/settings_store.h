#pragma once
// The per-user settings store: text values addressed by application name, section and key.
// Every read names its default; every write reaches the disk before it returns. Values live in
// QSettings' native per-user file for the application name (on Linux
// $XDG_CONFIG_HOME/<application>.conf), one group per section. Writers in several processes
// merge key by key under QSettings' file lock, so concurrent instances lose nothing.

#include <QString>

namespace settings {

// The program's application name and section.
inline constexpr char kAppName[] = "Veskadorn";
inline constexpr char kSection[] = "Pictavor";

// Every key the program keeps, each with its name in the store.
enum class Key { Text1, Option1, Option2, Slider1, LastFolderDot, Extension, LastFolder, Snapshot };
struct KeyName {
    Key key;
    const char* name;
};
inline constexpr KeyName kKeys[] = {
    {Key::Text1, "Text1"},              // the output folder
    {Key::Option1, "Option1"},          // "output to the folder above"
    {Key::Option2, "Option2"},          // "same folder as source"
    {Key::Slider1, "Slider1"},          // the JPEG quality
    {Key::LastFolderDot, "LastFolderDot"},  // where the output folder's browse dialog opens
    {Key::Extension, "Extension"},      // the pattern last asked for by "Add All ... In Folder"
    {Key::LastFolder, "LastFolder"},    // the folder last scanned by it
    {Key::Snapshot, "Snapshot"},        // the scrambled list of sample files
};

// The key's name in the store.
QString NameOf(Key key);

// The program's stored value of key (under kAppName and kSection), or defaultValue when missing.
QString Read(Key key, const QString& defaultValue = QString());

// Stores the program's value of key at once, quietly, as SaveSetting does.
void Save(Key key, const QString& value);

// The stored text, or defaultValue when the key is missing.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue);

// Creates or replaces the key's value and writes the store at once. Quiet: when the store cannot
// be written the value is not kept and a warning goes to the log; callers are change handlers
// with no error box of their own.
void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// The file that holds an application's values (for diagnostics and tests).
QString StoreFileName(const QString& appName);

// Text forms of stored values.
QString BooleanText(bool value);  // "True" / "False"

// "True" or "False" in any letter case, or a number (0 is false, any other number true),
// blanks around it allowed. Raises 13 "Type mismatch" for any other text.
bool ToBoolean(const QString& text);

// A decimal whole number with an optional sign, blanks around it allowed. Raises 13 "Type
// mismatch" for any other text and 6 "Overflow" when it does not fit 32 bits.
qint32 ToWholeNumber(const QString& text);

}  // namespace settings
