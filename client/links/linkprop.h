#pragma once

// "Link Properties" (TLinkPropFrm) without widgets: the link types for the
// type box, the operator's rights, whether the entered file exists (drawn in
// red when not), Browse relative to the post-office inbox folder, and OK,
// which writes the type, description and file name into the record. The
// dialog never saves the record; its caller does.

#include "linkservices.h"

#include <QList>
#include <QString>

namespace kv::links {

class LinkPropModel {
public:
    struct TypeItem {
        QString description;
        int id = 0;
        int kind = 0; // LINKTYPE
    };

    explicit LinkPropModel(const LinkServices &services);

    // The link to edit (nil: nothing happens).
    void SetLink(const std::shared_ptr<data::ICONLINKS> &link);
    void SetInquiryLink(const std::shared_ptr<data::ILINKS> &link);
    void SetReadOnly(bool value);
    // A dropped file: the file edit and Browse stay disabled.
    void SetFileLocked(bool value) { m_fileLocked = value; }

    const QList<TypeItem> &Types() const { return m_types; }
    // The error that stopped filling the type box (the box keeps what it got).
    const QString &TypesError() const { return m_typesError; }
    int TypeIndex() const { return m_typeIndex; }
    void SetTypeIndex(int index) { m_typeIndex = index >= 0 && index < m_types.size() ? index : -1; }

    QString DateText() const { return m_date; }
    QString UserText() const { return m_user; }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { m_description = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }
    // The base folder of bare names: POSTOFFICE INBOX as a local path.
    const QString &BaseFolder() const { return m_baseFolder; }

    bool ReadOnly() const { return m_readOnly; }
    bool TypeEnabled() const;
    bool DescriptionEnabled() const { return m_editable && !m_readOnly; }
    bool FileEnabled() const { return m_editable && !m_readOnly && !m_fileLocked; }
    bool BrowseEnabled() const { return FileEnabled(); }
    bool OkVisible() const { return !m_readOnly; }
    bool OkEnabled() const { return m_editable && !m_readOnly; }
    QString CancelCaption() const { return m_readOnly ? QStringLiteral("Close") : QStringLiteral("&Cancel"); }

    // Whether the entered file is drawn in red: it names a file that does not
    // exist (a text with a folder part as it is, a bare name in the base
    // folder or the links folder). Empty text: never.
    bool FileMissing() const;

    // Browse: the picker starts at the entered file (or the base folder with
    // the bare name); a chosen file in the base folder is entered by its name
    // alone, any other by its full path. False when cancelled.
    bool Browse();
    // The folder and name the picker starts with.
    QString BrowseStart() const;

    // OK: an empty file name is refused with a message (false: the dialog
    // stays, the file edit gets the focus); no type selected is refused too.
    // Otherwise the record gets the values.
    bool Ok();

    const LinkServices &services() const { return m_services; }

private:
    void fillTypes();
    void show(const LinkFields &fields);

    LinkServices m_services;
    LinkRights m_rights;
    LinkFields m_link;
    QList<TypeItem> m_types;
    QString m_typesError;
    int m_typeIndex = -1;
    QString m_date, m_user, m_description, m_fileName, m_baseFolder;
    bool m_editable = false;
    bool m_fixedType = false;
    bool m_readOnly = false;
    bool m_fileLocked = false;
};

} // namespace kv::links
