/*
 * Answers reads about one register comment by looking it up in the root adapter on each call,
 * using the index taken from the instance id. SetId must therefore run before reads, or index 0 is
 * used.
 */
#include "plugins/util/rsx_1_0_plugin/I_Register_Comment.h"

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

void I_Register_Comment::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  IRegisterComment* comment = Root().GetRegisterComment(index_);
  if (!comment) return;
  AttributeValue value;
  WString text;
  if (name == names::kName) {
    value.SetString(comment->GetName(text));
  } else if (name == names::kDescription) {
    value.SetString(comment->GetDescription(text));
  } else if (name == names::kIndex) {
    value.SetLong(comment->GetIndex());
  } else if (name == names::kRootRelation) {
    // The root relation is already a list of instances, so it is delivered directly and skips the
    // scalar path below.
    DeliverList(RootInstances(), request);
    return;
  } else {
    return;
  }
  DeliverRanged(value, request);
}

uint32_t I_Register_Comment::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  // Agrees with GetValues, which delivers nothing when the adapter lacks the comment.
  if (!Root().GetRegisterComment(index_)) return 0;
  return name == names::kName || name == names::kDescription || name == names::kIndex ||
                 name == names::kRootRelation
             ? 1
             : 0;
}

void I_Register_Comment::SetValues(ValueRequest&) {}

void I_Register_Comment::SetId(const WString& id) {
  // Keeps index_ in step with the id: id "3" selects comment 3.
  index_ = ParseIndex(id.View());
  InstElem::SetId(id);
}

}  // namespace rsx_1_0
