#pragma once

#include "PictorelTools.h"

#include <QColor>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace pictorel {

// Every dialog Pictorel shows goes through this facade, so tests answer them
// from a queue instead of blocking on a real window.
class PictorelDialogs {
public:
    virtual ~PictorelDialogs() = default;
    // Empty text when the user cancels.
    virtual QString openFile(QWidget* owner, const QString& title, const FileFilter& filter,
                             const QString& initialFolder) = 0;
    virtual QString saveFile(QWidget* owner, const QString& title, const FileFilter& filter,
                             const QString& initialFolder) = 0;
    // Nothing when the user cancels.
    virtual std::optional<QColor> chooseColour(QWidget* owner) = 0;
    virtual void critical(QWidget* owner, const QString& caption, const QString& text) = 0;
    virtual void information(QWidget* owner, const QString& caption, const QString& text) = 0;
};

class QtPictorelDialogs final : public PictorelDialogs {
public:
    QString openFile(QWidget* owner, const QString& title, const FileFilter& filter,
                     const QString& initialFolder) override;
    QString saveFile(QWidget* owner, const QString& title, const FileFilter& filter,
                     const QString& initialFolder) override;
    std::optional<QColor> chooseColour(QWidget* owner) override;
    void critical(QWidget* owner, const QString& caption, const QString& text) override;
    void information(QWidget* owner, const QString& caption, const QString& text) override;
};

// Qt's file dialogs split patterns on blanks, not on ';'.
QString qtNameFilter(const FileFilter& filter);

// Answers from queues and records what was asked.
class RecordingDialogs final : public PictorelDialogs {
public:
    struct FileAsk {
        bool Save = false;
        bool Owned = false;
        QString Title;
        FileFilter Filter;
        QString InitialFolder;
    };
    struct Message {
        bool Critical = false;
        QString Caption;
        QString Text;
        QWidget* Owner = nullptr;
    };

    std::deque<QString> FileAnswers;
    std::deque<std::optional<QColor>> ColourAnswers;
    std::vector<FileAsk> FileAsks;
    std::vector<Message> Messages;
    int ColourAsks = 0;

    QString openFile(QWidget* owner, const QString& title, const FileFilter& filter,
                     const QString& initialFolder) override;
    QString saveFile(QWidget* owner, const QString& title, const FileFilter& filter,
                     const QString& initialFolder) override;
    std::optional<QColor> chooseColour(QWidget* owner) override;
    void critical(QWidget* owner, const QString& caption, const QString& text) override;
    void information(QWidget* owner, const QString& caption, const QString& text) override;
};

} // namespace pictorel
