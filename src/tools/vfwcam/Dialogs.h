#pragma once

#include <QString>

#include <deque>
#include <vector>

class QWidget;

// The message boxes vfwcam shows, behind one interface so tests answer them
// instead of a person. `owner` is the window the box belongs to (none only
// before the window exists).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message with an OK button.
    virtual void message(QWidget* owner, const QString& text) = 0;
    // An error with a stop icon and an OK button.
    virtual void error(QWidget* owner, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(QWidget* owner, const QString& text) = 0;
};

class MessageBoxDialogs : public Dialogs {
public:
    void message(QWidget* owner, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;
    bool ask(QWidget* owner, const QString& text) override;
};

// Records every box and answers questions from a queue (No when it is empty).
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Error, Question };
    struct Shown {
        Kind kind;
        QString text;
        QWidget* owner = nullptr;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;

    void message(QWidget* owner, const QString& text) override { shown.push_back({Kind::Message, text, owner}); }
    void error(QWidget* owner, const QString& text) override { shown.push_back({Kind::Error, text, owner}); }
    bool ask(QWidget* owner, const QString& text) override
    {
        shown.push_back({Kind::Question, text, owner});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};
