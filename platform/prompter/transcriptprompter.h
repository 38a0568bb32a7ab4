#pragma once

// A prompter for unattended runs: every prompt is appended as one line
// "<kind>\t<caption>\t<text>" (line breaks in the text written as \n) to a
// transcript file and answered as a user who closes the box would answer it.
// Programs choose it in their composition root when KV_PROMPTER_TRANSCRIPT
// names a file, so a test that starts a real program process reads what the
// program would have shown instead of facing a box that nobody can close.

#include "prompter.h"

namespace kv::prompt {

class TranscriptPrompter : public Prompter {
public:
    explicit TranscriptPrompter(QString path) : m_path(std::move(path)) {}

    // The transcript file named by the environment, or empty.
    static QString pathFromEnvironment();

    Answer message(Kind kind, const QString &caption, const QString &text, Buttons buttons) override;
    int choose(Kind kind, const QString &caption, const QString &text, const Choice &choice) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QString> openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter) override;

private:
    void append(const QString &kind, const QString &caption, const QString &text);
    QString m_path;
};

} // namespace kv::prompt
