// The rich view is a widget of the layout files (element name QRichTextEdit). The view itself
// knows nothing of the layout loader; the program registers it here. The windows whose layouts
// name it pull this file into the link with QX_XMLUI_USE(QRichTextEdit).

#include "richview/rich_text_edit.h"
#include "xmlui/factory_registry.h"

QX_XMLUI_REGISTER_WIDGET(QRichTextEdit, QRichTextEdit)
