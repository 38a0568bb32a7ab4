/*
 * Holds the state of an edit dialog for one link, apart from any widgets. Construction takes the
 * operator's rights, the base folder and the list of types once. Giving it a link copies the
 * record's values into members, and the setters and the file picker change only those copies. The
 * record's fields are written when OK passes its checks, so a cancelled dialog leaves them as they
 * were.
 */
#include "linkprop.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <QDir>
#include <QFileInfo>

namespace kv::links {

LinkPropModel::LinkPropModel(const LinkServices &services) : m_services(services), m_rights(currentRights(*services.mainData))
{
    const QString inbox = services.mainData->Settings().GetSettingDef(QStringLiteral("POSTOFFICE"), QStringLiteral("INBOX"), QString());
    // A blank setting falls back to linkFolders, which throws when it cannot work out a folder, so
    // construction can fail here.
    m_baseFolder = inbox.trimmed().isEmpty() ? linkFolders(services).inbox : fs::withTrailingSeparator(services.pathMapper.toLocal(inbox));
    fillTypes();
}

void LinkPropModel::fillTypes()
{
    // A failure part way keeps the types read so far and is reported once, leaving the model
    // usable.
    try {
        for (const auto &row : data::SelectObjects(QStringLiteral("LinkLaunch"), QString(), QStringLiteral("Description"), 0)) {
            auto type = data::Supports<data::ILINKLAUNCH>(row);
            if (!type)
                continue;
            m_types.append({type->DESCRIPTION().AsString(), type->LINKLAUNCH_ID().AsInteger(), type->LINKTYPE().AsInteger()});
        }
    } catch (const std::exception &e) {
        m_typesError = QString::fromUtf8(e.what());
        m_services.prompter->error(QStringLiteral("Error"), m_typesError);
    }
}

void LinkPropModel::show(const LinkFields &fields)
{
    m_link = fields;
    // A key below 1 counts as a new link, so key 0 needs the add right and key 57 the edit right.
    const bool saved = fields.key->AsInteger() >= 1;
    m_editable = saved ? m_rights.edit : m_rights.add;
    if (!fields.date->IsNull() && !fields.date->IsUnassigned()) {
        const FormatSettings &fs = m_services.formatSettings;
        m_date = fs.formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, data::fromTDateTime(fields.date->AsDateTime()));
    }
    m_user = fields.user->AsString();
    m_typeIndex = -1;
    const int id = fields.launchId->AsInteger();
    // A new link with id 0 preselects the first type. An id that is not in the list leaves the
    // index at -1.
    if (id != 0 || m_types.isEmpty()) {
        for (int i = 0; i < m_types.size(); ++i)
            if (m_types[i].id == id)
                m_typeIndex = i;
    } else {
        m_typeIndex = 0;
    }
    // Must follow the index search above, as it reads the selected entry. Kind 1 leaves the type
    // box open to change, while kind 2 and above lock it.
    m_fixedType = m_typeIndex >= 0 && m_types[m_typeIndex].kind >= 2;
    m_description = fields.description->AsString();
    m_fileName = fields.fileName->AsString();
}

void LinkPropModel::SetLink(const std::shared_ptr<data::ICONLINKS> &link)
{
    if (link)
        show(linkFields(link));
}

void LinkPropModel::SetInquiryLink(const std::shared_ptr<data::ILINKS> &link)
{
    if (link)
        show(linkFields(link));
}

void LinkPropModel::SetReadOnly(bool value)
{
    m_readOnly = value;
}

bool LinkPropModel::TypeEnabled() const
{
    return m_editable && !m_readOnly && !m_fixedType;
}

bool LinkPropModel::FileMissing() const
{
    if (m_fileName.isEmpty())
        return false;
    if (m_fileName.contains(QLatin1Char('/')) || m_fileName.contains(QLatin1Char('\\')))
        return !QFileInfo(m_services.pathMapper.toLocal(m_fileName)).isFile();
    if (QFileInfo(m_baseFolder + m_fileName).isFile())
        return false;
    // A file stored by a drop lies in the links folder under its bare name.
    return !QFileInfo(resolveLinkFile(m_services, m_fileName)).isFile();
}

QString LinkPropModel::BrowseStart() const
{
    if (m_fileName.contains(QLatin1Char('/')) || m_fileName.contains(QLatin1Char('\\')))
        return m_services.pathMapper.toLocal(m_fileName);
    // The bare name is joined to the base folder only if that folder exists; otherwise the picker
    // gets the name alone.
    if (QFileInfo(m_baseFolder).isDir())
        return m_baseFolder + m_fileName;
    return m_fileName;
}

bool LinkPropModel::Browse()
{
    if (!BrowseEnabled())
        return false;
    auto chosen = m_services.prompter->openFileName(QStringLiteral("Select the File"), BrowseStart(), QStringLiteral("All Files (*)"));
    if (!chosen || chosen->isEmpty())
        return false;
    const QFileInfo info(*chosen);
    // canonicalPath is empty for a folder that does not exist, hence the emptiness test below.
    // Canonical forms let symbolic links to the same folder match. With base /srv/in/,
    // /srv/in/a.pdf is entered as a.pdf, but /srv/in/sub/a.pdf keeps its full path because only
    // the direct parent is compared.
    const QString base = QDir(m_baseFolder).canonicalPath();
    if (!base.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == base)
        m_fileName = info.fileName();
    else
        m_fileName = info.absoluteFilePath();
    return true;
}

bool LinkPropModel::Ok()
{
    if (!m_link || !OkEnabled())
        return false;
    // Both refusals come before the first write, so a refused OK leaves the record untouched.
    if (m_fileName.trimmed().isEmpty()) {
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("A link requires a filename"));
        return false;
    }
    if (m_typeIndex < 0 && !m_fixedType && !m_types.isEmpty()) {
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("Please choose the type of the link."));
        return false;
    }
    // A link whose type is not in the list (or an empty list) keeps its type.
    if (m_typeIndex >= 0)
        m_link.launchId->SetAsInteger(m_types[m_typeIndex].id);
    // An empty description clears the field instead of storing an empty text.
    if (m_description.isEmpty())
        m_link.description->Clear();
    else
        m_link.description->SetAsString(m_description);
    m_link.fileName->SetAsString(m_fileName);
    return true;
}

} // namespace kv::links
