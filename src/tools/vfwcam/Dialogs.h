#pragma once

#include <QString>

#include <deque>
#include <vector>

// The message boxes vfwcam shows, behind one interface so tests answer them
// instead of a person.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message with an OK button.
    virtual void message(const QString& text) = 0;
    // An error with a stop icon and an OK button.
    virtual void error(const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(const QString& text) = 0;
};

class MessageBoxDialogs : public Dialogs {
public:
    void message(const QString& text) override;
    void error(const QString& text) override;
    bool ask(const QString& text) override;
};

// Records every box and answers questions from a queue (No when it is empty).
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Error, Question };
    struct Shown {
        Kind kind;
        QString text;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;

    void message(const QString& text) override { shown.push_back({Kind::Message, text}); }
    void error(const QString& text) override { shown.push_back({Kind::Error, text}); }
    bool ask(const QString& text) override
    {
        shown.push_back({Kind::Question, text});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};
