/*
 * Fills each entity's list from the root adapter and creates the elements the host asks for. Ids
 * are built from positions: an index for roots, groups and register comments, a group and channel
 * pair for whatever belongs to a channel. A channel, its submatrix, its local column and its value
 * sequence therefore share the same pair, each within its own entity. Loaded elements take their
 * writability from the root adapter, while created ones are writable in any case. The loaders do
 * nothing when the entity already holds an instance.
 */
#include "plugins/util/rsx_1_0_plugin/EntityKinds.h"

#include "format/IRootData.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/InstElemCache.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"

namespace rsx_1_0 {

namespace {

// Calls f(g, c, channel) for every channel of every group of the root.
template <class F>
void ForEachChannel(IRootData& root, F&& f) {
  // Goes group by group, channels in rising order: two groups with 2 and 1 channels give (0, 0),
  // (0, 1), (1, 0). A group without an adapter is skipped, but the following groups keep their own
  // index.
  const uint32_t groups = root.GetGroupCount();
  for (uint32_t g = 0; g < groups; ++g) {
    IGroupData* group = root.GetGroup(g);
    if (!group) continue;
    const uint32_t channels = group->GetChannelCount();
    for (uint32_t c = 0; c < channels; ++c) f(g, c, *group);
  }
}

}  // namespace

// A file has a single root, listed under index 0. With modelOnly_ set there is none to list until
// the host creates one.
void E_rsx_root::LoadInstances(void*) {
  if (modelOnly_ || !HoldsNoInstance()) return;
  AddLoaded(FormatIndex(0), NewElement<I_rsx_root>(this, !Root().IsReadOnly(), false));
}

InstElem* E_rsx_root::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  InstElem* created = AddCreated(NewElement<I_rsx_root>(this, true, true), initial);
  // Cleared only after AddCreated, whose load still has to see the flag; otherwise a root of the
  // file would be listed ahead of the new one. That load has then run, so clearing the flag does
  // not bring in a second root.
  modelOnly_ = false;
  return created;
}

// The index used as id is the group's position in the adapter, the same numbering CommitGroup uses
// for its final ids.
void E_rsx_channelgroup::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  const uint32_t groups = root.GetGroupCount();
  for (uint32_t g = 0; g < groups; ++g) {
    AddLoaded(FormatIndex(g), NewElement<I_rsx_channelgroup>(this, writable, false));
  }
}

InstElem* E_rsx_channelgroup::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_rsx_channelgroup>(this, true, true), initial);
}

void E_rsx_channel::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  // Listed for each position the group counts, without asking for the channel adapter; the element
  // looks that up through its id.
  ForEachChannel(root, [&](uint32_t g, uint32_t c, IGroupData&) {
    AddLoaded(FormatPair(g, c), NewElement<I_rsx_channel>(this, writable, false));
  });
}

InstElem* E_rsx_channel::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_rsx_channel>(this, true, true), initial);
}

void E_submatrix::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  // One submatrix per channel, under the channel's own pair, which is also the id CommitChannel
  // gives a submatrix the host created.
  ForEachChannel(root, [&](uint32_t g, uint32_t c, IGroupData&) {
    AddLoaded(FormatPair(g, c), NewElement<I_submatrix>(this, writable, false));
  });
}

InstElem* E_submatrix::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_submatrix>(this, true, true), initial);
}

void E_localcolumn::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  // One local column per channel, so the pair is enough to identify it.
  ForEachChannel(root, [&](uint32_t g, uint32_t c, IGroupData&) {
    AddLoaded(FormatPair(g, c), NewElement<I_localcolumn>(this, writable, false));
  });
}

InstElem* E_localcolumn::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_localcolumn>(this, true, true), initial);
}

// Register comments hang on the root and not on a channel, so a plain index identifies them.
void E_Register_Comment::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  const uint32_t comments = root.GetRegisterCommentCount();
  for (uint32_t i = 0; i < comments; ++i) {
    AddLoaded(FormatIndex(i), NewElement<I_Register_Comment>(this, writable, false));
  }
}

InstElem* E_Register_Comment::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_Register_Comment>(this, true, true), initial);
}

void E_xx_sequence::LoadInstances(void*) {
  if (!HoldsNoInstance()) return;
  IRootData& root = Root();
  const bool writable = !root.IsReadOnly();
  ForEachChannel(root, [&](uint32_t g, uint32_t c, IGroupData& group) {
    IChannelData* channel = group.GetChannel(c);
    // Several entities share this class and differ in dataType_, so each lists just the channels
    // whose type maps to its own sequence type. The ids can have gaps: if channels 0 and 2 of
    // group 0 match, the list holds the pairs (0, 0) and (0, 2), and an element's place in the
    // list is not its channel index.
    if (!channel || DataCache::SequenceTypeOf(channel->GetDataType()) != dataType_) return;
    AddLoaded(FormatPair(g, c), NewElement<I_xx_sequence>(this, writable, false));
  });
}

// No channel is needed yet: the element is registered under a temporary id and gets its channel's
// pair when the model is committed.
InstElem* E_xx_sequence::CreateInstance(DataCache::IInstanceSourceDa* initial) {
  return AddCreated(NewElement<I_xx_sequence>(this, true, true), initial);
}

}  // namespace rsx_1_0
