// A front end's way into the core: the document, its messages, the text conversion.
#include "Document.h"
#include "Messages.h"
#include "ShiftJisText.h"
#include "Unicode.h"

int ProbeChannels(const quillon::Document& document) { return document.ChannelCount(); }
