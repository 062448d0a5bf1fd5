#pragma once
// What a file carries besides its bytes, owner, group and mode: access control lists and other
// extended attributes. A save that replaces the file must hand them on, or it would quietly widen
// (a deny entry dropped) or change (an ACL mask turned into group bits) who may read the file.
#include <cstdint>
#include <string>

namespace ms::platform {

// Makes the new file open as fd carry what target (an existing regular file, links resolved)
// carries: its exact mode (the set-group-ID bit included, which the system may refuse to set) and
// every extended attribute, among them the POSIX ACL (system.posix_acl_access); attributes the
// new file got that target has not (an ACL inherited from the folder) are removed. False when
// any of that could not be done: the caller must then keep target and overwrite it in place.
bool carryAttributes(int fd, const std::string& target, uint32_t mode);

}  // namespace ms::platform
