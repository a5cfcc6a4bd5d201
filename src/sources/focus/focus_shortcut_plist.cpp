/*
 * Builds the property list of a one-action shortcut with libplist and serialises it to bytes. The
 * tree grows from the inside out: each container is filled and then set in its parent, which owns
 * it from that point. Only the root is therefore put in a PlistTree, and the inner nodes must not
 * be freed separately.
 */
#include "sources/focus/focus_shortcut_plist.h"

#include "platform/plist_tree.h"

#include <plist/plist.h>

namespace kest {

namespace {

plist_t text(const QString &value)
{
    // The temporary UTF-8 bytes last until the end of this statement, which is enough because
    // plist_new_string copies them. It takes a C string, so a value is cut at an embedded null
    // character.
    return plist_new_string(value.toUtf8().constData());
}

} // namespace

QByteArray focusShortcutWorkflow(const FocusMode &mode, bool on)
{
    // Value types matter to the importing application: "Enabled" is an integer, not a
    // Boolean; the minimum version is an integer beside its string form; the start colour is
    // an unsigned 32-bit value and must not become a negative 32-bit integer.
    plist_t focusModes = plist_new_dict();
    plist_dict_set_item(focusModes, "Identifier", text(mode.id));
    plist_dict_set_item(focusModes, "DisplayString", text(mode.name));

    plist_t parameters = plist_new_dict();
    // The only value that differs between the two directions: 1 turns the mode on, 0 turns it off.
    plist_dict_set_item(parameters, "Enabled", plist_new_uint(on ? 1 : 0));
    plist_dict_set_item(parameters, "Operation", plist_new_string("Turn"));
    plist_dict_set_item(parameters, "FocusModes", focusModes);

    plist_t action = plist_new_dict();
    plist_dict_set_item(action, "WFWorkflowActionIdentifier", plist_new_string("is.workflow.actions.dnd.set"));
    plist_dict_set_item(action, "WFWorkflowActionParameters", parameters);

    plist_t actions = plist_new_array();
    plist_array_append_item(actions, action);

    plist_t icon = plist_new_dict();
    plist_dict_set_item(icon, "WFWorkflowIconGlyphNumber", plist_new_uint(59511));
    // 4282601983 is above 2147483647, the largest signed 32-bit value; squeezed into one it would
    // read as -12365313. The ULL suffix keeps it unsigned.
    plist_dict_set_item(icon, "WFWorkflowIconStartColor", plist_new_uint(4282601983ULL));

    const PlistTree root(plist_new_dict());
    plist_dict_set_item(root.get(), "WFWorkflowActions", actions);
    plist_dict_set_item(root.get(), "WFWorkflowClientVersion", plist_new_string("2600"));
    plist_dict_set_item(root.get(), "WFWorkflowIcon", icon);
    plist_dict_set_item(root.get(), "WFWorkflowImportQuestions", plist_new_array());
    plist_dict_set_item(root.get(), "WFWorkflowInputContentItemClasses", plist_new_array());
    // Keep this equal to the string form set on the next line.
    plist_dict_set_item(root.get(), "WFWorkflowMinimumClientVersion", plist_new_uint(900));
    plist_dict_set_item(root.get(), "WFWorkflowMinimumClientVersionString", plist_new_string("900"));
    plist_dict_set_item(root.get(), "WFWorkflowOutputContentItemClasses", plist_new_array());
    plist_dict_set_item(root.get(), "WFWorkflowTypes", plist_new_array());
    plist_dict_set_item(root.get(), "WFWorkflowHasShortcutInputVariables", plist_new_bool(0));

    char *bytes = nullptr;
    uint32_t length = 0;
    // The buffer is allocated by libplist and the pointer stays null on failure. The length has to
    // be passed on, because binary data contains zero bytes.
    plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        return QByteArray();
    // This constructor makes a deep copy, so the library's buffer can be released before
    // returning.
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

} // namespace kest
