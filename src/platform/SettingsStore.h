#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Per-user program settings: texts under an application name, a section and a
// key. Section and key names are compared without regard to case ("setting"
// and "Setting" are one section); the spelling first written is kept.
//
// Each application name is one INI file, <config>/Nuvarel/<appName>.ini
// under the XDG config folder (XDG_CONFIG_HOME), readable and editable by
// hand. New files are UTF-8; a file that is not valid UTF-8 is read as GBK
// and a write keeps it GBK while every character fits (else the file becomes
// UTF-8). A leading UTF-8 byte-order mark is skipped and kept. A file that is
// neither UTF-8 nor GBK, or that is there but cannot be read, is neither read
// nor rewritten: every call on it raises error 75 naming the file. Values are
// single-line texts: line breaks and backslashes are stored escaped. A write
// replaces the file atomically and leaves every other section and line as it
// was; writers of other processes are serialised by a lock file. The file may
// hold the store's connection string with its password: a write leaves it
// readable by its owner only (0600).

// The stored text, or defaultValue when the file, section or key is missing.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Creates the file, section and key as needed. An empty section or key raises
// error 5; a file that cannot be written or decoded raises error 75 and is
// left as it was.
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
// Removes one key, or the whole section when key is empty. Removing what does
// not exist does nothing.
void DeleteSetting(const QString& appName, const QString& section, const QString& key = QString());
// Every key of the section with its value, in stored order; empty when none.
QList<QPair<QString, QString>> GetAllSettings(const QString& appName, const QString& section);

// An application's settings as the file holds them when it is made, for
// reading many in a row with one look at the file rather than one look each;
// later changes to the file are not seen through it. Made on a file that
// cannot be decoded, it raises what GetSetting raises. The two functions
// above read through one of these.
class SettingsSnapshot
{
public:
    explicit SettingsSnapshot(const QString& appName);

    QString value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // The stored text, or nothing when the section or key is missing.
    const QString* find(QStringView section, QStringView key) const;
    QList<QPair<QString, QString>> section(const QString& section) const;

    struct Section;
    // The section of that name, or nothing, and find() in it: for a reader
    // of many keys of one section, which looks for the section once.
    const Section* sectionNamed(QStringView section) const;
    static const QString* find(const Section* section, QStringView key);

    // The file's sections, one per name in any case, with their keys in file
    // order and, of a key written twice, the first value.
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };

private:
    QList<Section> sections_;
};

// The folder that holds the INI files (without the "Nuvarel" level added for
// the default location); an empty folder goes back to the default.
void setSettingsFolderForTests(const QString& folder);
// The file that holds an application's settings (it may not exist yet).
QString settingsFilePath(const QString& appName);
// The settings folder, when there is one, made its owner's alone (see
// makePrivateFolder): a start puts right one an earlier build or another
// umask left readable by others. A save makes a missing one so.
void keepSettingsFolderPrivate();
