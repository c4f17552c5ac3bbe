#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The command line from the program's arguments (its own name left out),
// joined by single blanks, which gives back the line as the main program
// wrote it. The main program may write it in GBK: a line that is not valid
// UTF-8 is read as GBK.
QString commandLineFromArguments(const QList<QByteArray>& arguments);

// The command line the hospital's main program passes is a list of fields,
// each ended by a comma: department code, function title, then the title's own
// fields. Start-up works on what is left of it, the rest, taking fields from
// its front.
class CommandLineRest
{
public:
    explicit CommandLineRest(QString text = QString()) : rest_(std::move(text)) {}

    const QString& text() const { return rest_; }
    bool isEmpty() const { return rest_.isEmpty(); }

    // The text before the rest's first comma; the rest is not changed. A field
    // without its terminating comma cannot be told from a cut-off line, so it
    // raises error 5 naming the field (what) instead of guessing.
    QString takeField(const QString& what = QString()) const;
    // Removes everything up to and including the first comma. Without a comma
    // there is no field to remove: error 5, as for takeField.
    void dropField(const QString& what = QString());
    // A comma follows a field that is not empty: the first comma is at the
    // second character or later.
    bool fieldPresent() const;

private:
    QString rest_;
};

// The visit number of the clinical-prescription title as the window's 16-bit
// visit id. The host sends it with its terminating comma, which does not stop
// the conversion; digit-group commas between digits are read as such. Empty or
// not a number raises error 13, beyond 16 bits error 6, each with a
// description that names the command line's visit id.
qint16 visitIdFromCommandLine(const QString& visitId);
