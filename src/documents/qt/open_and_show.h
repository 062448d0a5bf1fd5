#pragma once
// Opens a file into the current document (asking first when it is modified) and, when it was
// loaded, selects the document's tab, which leaves the browser page. A cancelled prompt or a
// missing file (reported by the open) keeps the page where it was.
#include <string>

namespace ms {

class DocumentController;

bool openIntoAndShow(DocumentController& documents, const std::string& path);

}  // namespace ms
