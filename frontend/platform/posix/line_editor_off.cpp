// A build without a line editor: at a terminal, input is read as it comes.
#include "line_editor.h"

std::optional<Streams> OpenLineEditor() { return std::nullopt; }
