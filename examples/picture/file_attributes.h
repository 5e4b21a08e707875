// The extended attributes of a file, such as its access list, carried to the file that replaces it.
#pragma once

namespace vxcam {

// Gives `draft` the extended attributes of the file `old` that it is to replace, its access list
// among them, and takes from it those that `old` has not, as an access list that the folder's
// default list gave it; both are open descriptors. A file's capabilities are not given, for the
// system takes them away when its content changes, as it takes the set-user-ID bit. False where
// one cannot be read, given or taken away, with errno set.
bool TakeAttributes(int draft, int old);

}  // namespace vxcam
