// A circular list of {identity, data} in insertion order. It has no lock and owns no data.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// A list is a pointer to its first node, or null when empty. Identities need not be unique:
// searches find the oldest.
typedef struct camera_list_t camera_list_t;
struct camera_list_t {
  camera_list_t* next;
  camera_list_t* prev;
  uintptr_t identity;
  void* data;
};
VXCAM_ASSERT_ABI32(sizeof(camera_list_t) == 16);

// These return the changed list, or the list as it was when memory or the identity is lacking.
// `data_out` may be null. The short forms use identity 0.
VXCAM_EXPORT camera_list_t* camera_list_add_with_identity(camera_list_t* list, uintptr_t identity,
                                                          void* data);
VXCAM_EXPORT camera_list_t* camera_list_add(camera_list_t* list, void* data);
VXCAM_EXPORT camera_list_t* camera_list_del_with_identity(camera_list_t* list, uintptr_t identity,
                                                          void** data_out);
VXCAM_EXPORT camera_list_t* camera_list_del(camera_list_t* list, void** data_out);

// The data, or null.
VXCAM_EXPORT void* camera_list_find(camera_list_t* list, uintptr_t identity);

// Logs every node.
VXCAM_EXPORT void dumplist(camera_list_t* list);

VXCAM_END_C
