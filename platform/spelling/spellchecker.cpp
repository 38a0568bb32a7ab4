/*
 * Finds dictionary pairs on disk and puts Hunspell's C interface behind SpellChecker. The base
 * path from findDictionary goes to HunspellChecker::open, which loads the pair, notes its encoding
 * and adds the user's words; afterwards each word passes through encode on its way to Hunspell and
 * each suggestion through decode on its way back. The user's word list is read and written as
 * UTF-8, whatever encoding the dictionary has.
 */
#include "spellchecker.h"

#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hunspell.h>

namespace kv::spelling {

namespace {

bool pairExists(const QString &base)
{
    return QFileInfo::exists(base + QStringLiteral(".aff")) && QFileInfo::exists(base + QStringLiteral(".dic"));
}

// A word the dictionaries can be asked about: one line, no NUL, not absurdly long.
bool askable(const QString &word)
{
    return !word.isEmpty() && word.size() <= 100 && !word.contains(QLatin1Char('\n')) && !word.contains(QChar(0));
}

} // namespace

Result<QString> findDictionary(const QStringList &folders, const QStringList &names)
{
    for (const QString &folder : folders) {
        // An empty path would make QDir mean the current directory.
        if (folder.isEmpty())
            continue;
        // Folder order outranks name order: the second name in the first folder beats the first
        // name in the second folder.
        for (const QString &name : names) {
            const QString base = QDir(folder).filePath(name);
            if (pairExists(base))
                return base;
        }
    }
    if (!names.isEmpty()) {
        const QString system = QStringLiteral("/usr/share/hunspell/") + names.last();
        if (pairExists(system))
            return system;
    }
    return makeError(ErrorKind::NotFound,
                     QStringLiteral("No dictionary %1 was found.").arg(names.join(QStringLiteral(", "))));
}

// Owns the Hunspell handle. It is defined here so that the header needs nothing from hunspell.h.
struct HunspellChecker::Handle {
    Hunhandle *h = nullptr;
    ~Handle()
    {
        if (h)
            Hunspell_destroy(h);
    }
};

// Defaulted here because unique_ptr needs the complete Handle to delete it.
HunspellChecker::~HunspellChecker() = default;

Result<std::unique_ptr<HunspellChecker>> HunspellChecker::open(const QString &basePath, const QString &userWords)
{
    if (!pairExists(basePath))
        return makeError(ErrorKind::NotFound, QStringLiteral("The dictionary %1 does not exist.").arg(basePath));
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<HunspellChecker> checker(new HunspellChecker);
    // The owner exists before the handle is created, so each early return below releases what was
    // opened.
    checker->m_handle = std::make_unique<Handle>();
    const QByteArray aff = QFile::encodeName(basePath + QStringLiteral(".aff"));
    const QByteArray dic = QFile::encodeName(basePath + QStringLiteral(".dic"));
    checker->m_handle->h = Hunspell_create(aff.constData(), dic.constData());
    if (!checker->m_handle->h)
        return makeError(QStringLiteral("The dictionary %1 could not be read.").arg(basePath));
    const char *encoding = Hunspell_get_dic_encoding(checker->m_handle->h);
    // Case and hyphens are ignored, so "UTF-8" and "utf8" are equal; any other name makes encode
    // and decode use Latin-1.
    checker->m_utf8 = !encoding || QByteArray(encoding).toUpper().replace('-', "") == "UTF8";
    checker->m_userWords = userWords;
    if (!userWords.isEmpty()) {
        QFile file(userWords);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                return makeError(QStringLiteral("The word list %1 could not be read: %2").arg(userWords, file.errorString()));
            for (const QByteArray &line : file.readAll().split('\n')) {
                // Trimming drops the CR of a CR LF line end; the empty piece after the last
                // newline then fails askable.
                const QString word = QString::fromUtf8(line).trimmed();
                if (askable(word))
                    Hunspell_add(checker->m_handle->h, checker->encode(word).constData());
            }
        }
    }
    return checker;
}

QByteArray HunspellChecker::encode(const QString &word) const
{
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString HunspellChecker::decode(const char *text) const
{
    return m_utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

bool HunspellChecker::check(const QString &word)
{
    // A word that cannot be asked about counts as right, so it is not reported as misspelled.
    if (!askable(word))
        return true;
    return Hunspell_spell(m_handle->h, encode(word).constData()) != 0;
}

QStringList HunspellChecker::suggest(const QString &word)
{
    QStringList out;
    if (!askable(word))
        return out;
    char **list = nullptr;
    const int n = Hunspell_suggest(m_handle->h, &list, encode(word).constData());
    for (int i = 0; i < n; ++i)
        out << decode(list[i]);
    // Hunspell allocated the list, so it must free it, after the strings have been copied.
    if (list)
        Hunspell_free_list(m_handle->h, &list, n);
    return out;
}

Result<void> HunspellChecker::addWord(const QString &word)
{
    const QString w = word.trimmed();
    if (!askable(w))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" cannot be added to the word list.").arg(word));
    // Memory comes first: the word is accepted for this run even if saving it fails below.
    Hunspell_add(m_handle->h, encode(w).constData());
    if (m_userWords.isEmpty())
        return {};
    QByteArray text;
    QFile file(m_userWords);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return makeError(QStringLiteral("The word list %1 could not be read: %2").arg(m_userWords, file.errorString()));
        text = file.readAll();
        file.close();
        // Without this, adding "bar" to a file ending in "foo" would store "foobar".
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
    }
    text += w.toUtf8() + '\n';
    // The folder may not exist before the first word is saved.
    QDir().mkpath(QFileInfo(m_userWords).absolutePath());
    return writeFileAtomically(m_userWords, text);
}

} // namespace kv::spelling
