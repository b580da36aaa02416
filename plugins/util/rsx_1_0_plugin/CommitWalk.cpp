/*
 * Walks the instances from the roots down and brings the adapters into line with them. Relations
 * are read through the instances' own values, so the walk follows what the host wrote as well as
 * what came from the file. CommitGroup and CommitChannel work from the inside out: local columns
 * are normalised first, then value sequences, submatrices and columns get their ids, then the
 * channel, its group and finally the root. Since an id hands over cached values, any change to an
 * instance's values has to come before its SetId.
 */
#include "plugins/util/rsx_1_0_plugin/CommitWalk.h"

#include <vector>

#include "DataCache/Errors.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"
#include "plugins/util/rsx_1_0_plugin/ParameterExpansion.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

namespace {

constexpr int32_t kAllValues = 0x7fffffff;

IEntityDa& HostEntityOf(InstElem& instance) {
  return *instance.GetEntity()->GetHostEntity();
}

// The attribute handles are those of the instance's own host entity.
IAttributeDa* Lookup(InstElem& instance, const char16_t* name) {
  return HostEntityOf(instance).FindAttribute(WStringDa(name));
}

IAttributeDa* LookupByBaseName(InstElem& instance, const char16_t* name) {
  return HostEntityOf(instance).FindAttributeByBaseName(WStringDa(name));
}

// Reads what the instance holds for the attribute into `into` (left empty
// when the host's entity has no such attribute).
void Read(InstElem& instance, IAttributeDa* attribute, int32_t count, OwnedRequest& into) {
  // A missing attribute leaves the request without values, which callers treat like an attribute
  // that holds none.
  if (!attribute) return;
  into.first = 1;
  into.count = count;
  into.attribute = attribute;
  instance.GetValues(into);
}

// The instances a relation of the instance names, in order.
std::vector<InstElem*> Related(InstElem& instance, const char16_t* relation) {
  // Entries without an element are left out and the later ones move up. If the relation yields A,
  // nothing, B, the result is A, B, and CommitGroup then takes B as position 1, not 2.
  OwnedRequest request;
  Read(instance, Lookup(instance, relation), kAllValues, request);
  std::vector<InstElem*> related;
  for (int32_t i = 0; i < request.Value().GetCount(); ++i) {
    if (InstElem* element = ElementAt(request.Value(), i)) related.push_back(element);
  }
  return related;
}

InstElem* FirstRelated(InstElem& instance, const char16_t* relation) {
  const std::vector<InstElem*> related = Related(instance, relation);
  return related.empty() ? nullptr : related.front();
}

// The text value of an attribute; empty when it holds none.
WString TextOf(const AttributeValue& value) {
  if (value.GetType() != DT_STRING || value.GetCount() < 1) return WString();
  return value.GetString();
}

WString NameOf(InstElem& instance) {
  OwnedRequest request;
  Read(instance, LookupByBaseName(instance, names::kName), 1, request);
  return TextOf(request.Value());
}

// The first value as a signed 32-bit number; 0 when there is none that is a
// number.
int32_t RowsOf(const AttributeValue& value) {
  // No value and a value that does not convert both give 0, which NormaliseLocalColumn takes as
  // having no rows to expand for.
  if (value.GetCount() < 1) return 0;
  try {
    return value.AsLong(0);
  } catch (const cErrCodeDa&) {
    return 0;
  }
}

// Accepts exactly two parameters equal to 0 and 1. A parameter that is not a number raises the
// same error as a wrong one, so callers see a single error code.
void CheckRawLinear(const AttributeValue& parameters) {
  if (parameters.GetCount() != 2) throw eErrInvalidArgument;
  double p0 = 0;
  double p1 = 0;
  try {
    p0 = parameters.AsDouble(0);
    p1 = parameters.AsDouble(1);
  } catch (const cErrCodeDa&) {
    throw eErrInvalidArgument;
  }
  if (!DoublesEqual(p0, 0.0) || !DoublesEqual(p1, 1.0)) throw eErrInvalidArgument;
}

// Writes one value into the instance, through the attribute of that base
// name.
void WriteOne(InstElem& instance, IAttributeDa* attribute, AttributeValue& value) {
  if (!attribute) return;
  ValueRequest request(1, 1, attribute);
  // The swap moves the caller's value into the request without copying it; the caller is left with
  // the request's empty one.
  request.Value().Swap(value);
  instance.SetValues(request);
}

// A new double_sequence for a column without values; its handle lives as
// long as the model, and the column's values name it.
InstElem* NewValuesInstance(GlobalObj& model, InstElem& column) {
  // The new instance starts without initial values and under a temporary id; it gets its final id
  // in CommitChannel, which looks the relation up again after normalising.
  InstElem* values = model.FindEntity(names::kDoubleSequence).CreateInstance(nullptr);
  IPluginInstanceDa* handle = InstElem::NewHandle(values);
  model.KeepHandle(handle);
  AttributeValue link;
  auto* slot = static_cast<IUnknownDa**>(link.Reserve(DT_ID, 1));
  if (!slot) throw eErrNoMemory;
  *slot = handle;
  // The reserved slot counts as a value only from here on, so it has to be filled before.
  link.CommitReserved(1);
  WriteOne(column, LookupByBaseName(column, names::kValues), link);
  return values;
}

// A column may have no value sequence or no submatrix, hence the null check.
void GiveId(InstElem* instance, const WString& id) {
  if (instance) instance->SetId(id);
}

// Normalising has to come first: it may create the value sequence that the next line gives its id,
// and it writes values that must be in place before the ids hand them over. The channel, its
// columns, their values and submatrices all share one id.
void CommitChannel(GlobalObj& model, InstElem& channel, const WString& channelId) {
  for (InstElem* column : Related(channel, names::kLocalColumns)) {
    NormaliseLocalColumn(model, *column);
    GiveId(FirstRelated(*column, names::kValues), channelId);
    GiveId(FirstRelated(*column, names::kSubmatrixRelation), channelId);
    column->SetId(channelId);
  }
  channel.SetId(channelId);
}

void CommitGroup(GlobalObj& model, InstElem& group, uint32_t g) {
  IRootData& root = model.RootData();
  WString groupId = FormatIndex(g);
  IGroupData* groupData = nullptr;
  // Positions the file already has are reused and the rest are created. With 2 groups in the file
  // and 3 in the walk, g = 0 and 1 find their adapters and g = 2 creates one. If creation fails,
  // the group and all its channels get an empty id, yet the walk still visits them.
  if (g < root.GetGroupCount()) {
    groupData = root.GetGroup(g);
  } else {
    uint32_t index = 0;
    groupData = root.CreateGroup(NameOf(group), index);
    if (!groupData) groupId.clear();
  }

  const std::vector<InstElem*> channels = Related(group, names::kChannels);
  for (uint32_t c = 0; c < channels.size(); ++c) {
    InstElem& channel = *channels[c];
    WString channelId = FormatPair(g, c);
    if (!groupData) {
      // The same rule holds one level down: a channel below the group's channel count exists
      // already, and one beyond it is created, for which it must name its data type. The id comes
      // from the walk's position, not from the index CreateChannel returns.
      channelId.clear();
    } else if (c >= groupData->GetChannelCount()) {
      OwnedRequest dataType;
      Read(channel, Lookup(channel, names::kDataType), kAllValues, dataType);
      if (dataType.Value().GetCount() < 1) throw eErrInvalidArgument;
      const uint32_t type = DataTypeFromName(TextOf(dataType.Value()).View());
      uint32_t index = 0;
      if (!groupData->CreateChannel(NameOf(channel), type, index)) channelId.clear();
    }
    CommitChannel(model, channel, channelId);
  }
  group.SetId(groupId);
}

}  // namespace

void CommitInstances(GlobalObj& model) {
  // A copy: committing gives ids but adds no root.
  const std::vector<InstElem*> roots = model.FindEntity(names::kRoot).GetInstances(nullptr);
  for (uint32_t r = 0; r < roots.size(); ++r) {
    InstElem& root = *roots[r];
    const std::vector<InstElem*> groups = Related(root, names::kChannelGroups);
    for (uint32_t g = 0; g < groups.size(); ++g) CommitGroup(model, *groups[g], g);
    root.SetId(FormatIndex(r));
  }
}

// Checks everything it needs before it writes. Without parameters, a submatrix or a positive row
// count it returns early, and the column keeps its implicit representation and its values.
void NormaliseLocalColumn(GlobalObj& model, InstElem& column) {
  WString representation;
  {
    OwnedRequest request;
    Read(column, Lookup(column, names::kSequenceRepresentation), kAllValues, request);
    // Only a text says how the values are represented.
    if (request.Value().GetType() != DT_STRING || request.Value().GetCount() < 1) return;
    representation = request.Value().GetString();
  }
  if (representation == names::kRawLinear) {
    OwnedRequest parameters;
    Read(column, Lookup(column, names::kGenerationParameters), kAllValues, parameters);
    CheckRawLinear(parameters.Value());
    return;
  }
  if (representation != names::kImplicitLinear && representation != names::kImplicitConstant) {
    return;
  }

  InstElem* values = FirstRelated(column, names::kValues);
  OwnedRequest parameters;
  Read(column, Lookup(column, names::kGenerationParameters), kAllValues, parameters);
  // Without generation parameters, the numbers in the column's value sequence serve as the
  // parameters. They are read in full here because the expanded values are later written to that
  // same sequence.
  if (parameters.Value().GetCount() < 1 && values) {
    OwnedRequest stored;
    Read(*values, LookupByBaseName(*values, names::kValues), kAllValues, stored);
    parameters.Value().Swap(stored.Value());
  }
  if (parameters.Value().GetCount() < 1) return;

  InstElem* submatrix = FirstRelated(column, names::kSubmatrixRelation);
  if (!submatrix) return;
  int32_t rows = 0;
  {
    OwnedRequest request;
    Read(*submatrix, Lookup(*submatrix, names::kNumberOfRows), kAllValues, request);
    rows = RowsOf(request.Value());
  }
  if (rows <= 0) return;

  if (!values) values = NewValuesInstance(model, column);

  ValueRequest expanded(1, rows, LookupByBaseName(*values, names::kValues));
  // The expansion is given the parameters and the row count but not the representation, so both
  // implicit kinds take the same path.
  ExpandParameters(parameters.Value(), rows, expanded.Value());
  if (expanded.attribute) values->SetValues(expanded);

  // The representation changes last, so an expansion that throws leaves the column marked as
  // implicit. Once it says explicit, a further call returns early and does not expand the values
  // again.
  AttributeValue text;
  text.SetString(WString(names::kExplicit));
  WriteOne(column, Lookup(column, names::kSequenceRepresentation), text);
}

}  // namespace rsx_1_0
