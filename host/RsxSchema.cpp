#include "host/RsxSchema.h"

namespace psm::host {
namespace {

using namespace DataCache;

// The attributes the plug-in answers by name come first, in the order it
// lists them; the attributes its file adapters answer (description, author,
// datetime, unit_string) follow. instance_attributes never carries values;
// it is typed as the list of names it stands for.
constexpr AttributeDefinition kRoot[] = {
    {u"name", DT_STRING},         {u"channelgroups", DT_ID},
    {u"registercomments", DT_ID}, {u"instance_attributes", DT_STRING},
    {u"description", DT_STRING},  {u"author", DT_STRING},
    {u"datetime", DT_DATE},
};
constexpr AttributeDefinition kChannelGroup[] = {
    {u"name", DT_STRING},
    {u"channels", DT_ID},
    {u"submatrices", DT_ID},
    {u"root", DT_ID},
    {u"instance_attributes", DT_STRING},
};
constexpr AttributeDefinition kChannel[] = {
    {u"name", DT_STRING},
    {u"datatype", DT_STRING},
    {u"group", DT_ID},
    {u"local_columns", DT_ID},
    {u"instance_attributes", DT_STRING},
    {u"unit_string", DT_STRING},
};
constexpr AttributeDefinition kSubmatrix[] = {
    {u"name", DT_STRING},
    {u"measurement", DT_ID},
    {u"number_of_rows", DT_LONG},
    {u"local_columns", DT_ID},
};
constexpr AttributeDefinition kLocalColumn[] = {
    {u"name", DT_STRING},
    {u"measurement_quantity", DT_ID},
    {u"submatrix", DT_ID},
    {u"sequence_representation", DT_STRING},
    {u"global_flag", DT_SHORT},
    {u"independent", DT_SHORT},
    {u"values", DT_ID},
    {u"flags", DT_SHORT},
    {u"generation_parameters", DT_DOUBLE},
};
constexpr AttributeDefinition kRegisterComment[] = {
    {u"name", DT_STRING},
    {u"description", DT_STRING},
    {u"index", DT_LONG},
    {u"root", DT_ID},
};
// A sequence entity holds its values in its own data type.
constexpr AttributeDefinition kByteSequence[] = {{u"values", DT_BYTE}};
constexpr AttributeDefinition kShortSequence[] = {{u"values", DT_SHORT}};
constexpr AttributeDefinition kLongSequence[] = {{u"values", DT_LONG}};
constexpr AttributeDefinition kFloatSequence[] = {{u"values", DT_FLOAT}};
constexpr AttributeDefinition kDoubleSequence[] = {{u"values", DT_DOUBLE}};
constexpr AttributeDefinition kTimeSequence[] = {{u"values", DT_DATE}};
constexpr AttributeDefinition kStringSequence[] = {{u"values", DT_STRING}};

constexpr EntityDefinition kEntities[] = {
    {u"rsx_root", kRoot},
    {u"rsx_channelgroup", kChannelGroup},
    {u"rsx_channel", kChannel},
    {u"submatrix", kSubmatrix},
    {u"localcolumn", kLocalColumn},
    {u"registercomment", kRegisterComment},
    {u"byte_sequence", kByteSequence},
    {u"short_sequence", kShortSequence},
    {u"long_sequence", kLongSequence},
    {u"float_sequence", kFloatSequence},
    {u"double_sequence", kDoubleSequence},
    {u"time_sequence", kTimeSequence},
    {u"string_sequence", kStringSequence},
};

}  // namespace

std::span<const EntityDefinition> RsxEntities() {
  return kEntities;
}

}  // namespace psm::host
