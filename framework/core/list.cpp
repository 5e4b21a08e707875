#include "framework/core/list.h"

#include "platform/log.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_LIST";

camera_list_t* FindOrWarn(camera_list_t* list, uintptr_t identity, const char* caller) {
  camera_list_t* node = FindNode(list, identity);
  if (list && !node) VX_LOGW("%s: identity 0x%x not found", caller, unsigned(identity));
  return node;
}

}  // namespace

camera_list_t* FindNode(camera_list_t* list, uintptr_t identity) {
  camera_list_t* node = list;
  while (node && node->identity != identity) node = NextNode(list, node);
  return node;
}

bool AppendNode(camera_list_t*& list, uintptr_t identity, void* data) {
  auto* node = new (std::nothrow) camera_list_t{.identity = identity, .data = data};
  if (!node) {
    VX_LOGE("camera_list_add_with_identity: malloc failed");
    return false;
  }
  if (!list) list = node->prev = node;
  node->next = list;
  node->prev = list->prev;
  node->prev->next = node;
  list->prev = node;
  return true;
}

}  // namespace vxcam

using namespace vxcam;

camera_list_t* camera_list_add_with_identity(camera_list_t* list, uintptr_t identity, void* data) {
  static_cast<void>(AppendNode(list, identity, data));
  return list;
}

camera_list_t* camera_list_add(camera_list_t* list, void* data) {
  return camera_list_add_with_identity(list, 0, data);
}

camera_list_t* camera_list_del_with_identity(camera_list_t* list, uintptr_t identity,
                                             void** data_out) {
  const std::unique_ptr<camera_list_t> node(FindOrWarn(list, identity, __func__));
  if (!node) return list;
  if (data_out) *data_out = node->data;
  node->next->prev = node->prev;
  node->prev->next = node->next;
  return node.get() == list ? NextNode(list, list) : list;
}

camera_list_t* camera_list_del(camera_list_t* list, void** data_out) {
  return camera_list_del_with_identity(list, 0, data_out);
}

void* camera_list_find(camera_list_t* list, uintptr_t identity) {
  const camera_list_t* node = FindOrWarn(list, identity, __func__);
  return node ? node->data : nullptr;
}

void dumplist(camera_list_t* list) {
  VX_LOGI("%s: E", __func__);
  for (const camera_list_t* node = list; node; node = NextNode(list, node)) {
    VX_LOGI("%s: prev=%p next=%p identity=0x%x data=%p", __func__, node->prev, node->next,
            unsigned(node->identity), node->data);
  }
  VX_LOGI("%s: X", __func__);
}
