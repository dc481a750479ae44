#pragma once
// The person at the program's dialogs, for the tests that drive them.

#include "PrintedPages.h"
#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

class QDialog;

// What the person does at the next modal dialogs, one step a dialog, in order.
// A step takes the dialog shown, or nothing.
class Steps {
public:
    using Step = std::function<void(QDialog*)>;

    template <typename F>
    Steps& operator<<(F step)
    {
        if constexpr (std::is_invocable_v<F&, QDialog*>) {
            m_queue << Step(std::move(step));
        } else {
            static_assert(std::is_invocable_v<F&>, "a step takes the dialog shown, or nothing");
            m_queue << Step([step = std::move(step)](QDialog*) mutable { step(); });
        }
        return *this;
    }
    bool isEmpty() const { return m_queue.isEmpty(); }
    Step takeFirst() { return m_queue.takeFirst(); }

private:
    QList<Step> m_queue;
};

// Stands in for the person at the program: answers the message boxes as a
// MessageRecorder does, runs the next step at each modal dialog shown (a
// dialog with no step left is closed as it is, and returns its result), types
// the queued passwords at the gates' prompts and takes every print preview.
// Every handler it sets is removed again when it goes.
class Person : public MessageRecorder {
public:
    Person();
    ~Person();
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    Steps steps;
    // The modal dialogs shown, in order: their object names, and their window titles.
    QStringList shown;
    QStringList titles;

    // What is typed at the password prompts, in order; "<cancel>", or nothing
    // left, presses 取消. Every prompt is counted, and whether all were masked.
    QStringList gateAnswers;
    int prompts = 0;
    bool allMasked = true;

    // Every preview is counted and closed; when `pdf` names a file, each is
    // first printed there and its pages read back into `printed`.
    int previews = 0;
    QString pdf;
    QList<QList<PrintedPage>> printed;
    // The pages of the last preview printed; empty when none was.
    const QList<PrintedPage>& pages() const;
};
