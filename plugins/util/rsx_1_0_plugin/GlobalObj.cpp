/*
 * Connects the host's view of the model with the root adapter that reads and writes the file.
 * SetParameters and Open prepare the adapter and the cache store, CreateModel or AttachModel fills
 * the entity registry, and Save pushes cached values into the adapter before it writes. Requests
 * that name an instance come in as text keys, which FindByKey resolves through the temporary ids
 * or the registry. SetParameters has to come before CreateModel, since the root entity copies the
 * model-only flag when it is built.
 */
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"

#include <new>
#include <utility>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "format/ConnectionOptions.h"
#include "format/ConnectionParameters.h"
#include "format/MarkupReader.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/CommitWalk.h"
#include "plugins/util/rsx_1_0_plugin/EntityKinds.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

namespace {

// Whether the root adapter will create a new file from these parameters:
// the same reading as its own, so that the two never disagree.
bool AsksForNewFile(const WString& text) {
  // A scratch object: the text is parsed here only to learn the create option, and the adapter
  // parses it again in SetParameters.
  ConnectionOptions options;
  try {
    ApplyConnectionParameters(options, text);
  } catch (const cErrCodeDa&) {
    // A model element naming another model: the adapter refuses it.
    return false;
  }
  return options.create;
}

template <class Element, class... Args>
std::unique_ptr<EntityElem> MakeEntity(Args&&... args) {
  try {
    return std::make_unique<Element>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

}  // namespace

GlobalObj::GlobalObj(RootDataPtr root) : root_(std::move(root)) {
  // The default element, which has no host entity; FindEntity falls back to it for names that were
  // not registered.
  RegisterEntity(WString(), MakeEntity<EntityElem>(this, nullptr));
  if (!root_) throw eErrNoMemory;
}

GlobalObj::~GlobalObj() {
  // Handles go before the elements. Member order does the rest: store_ is declared after root_, so
  // it is destroyed first and its file is gone before the adapter.
  keptHandles_.clear();
  // The elements' caches point into the store's file.
  entities_.clear();
}

void GlobalObj::Open() {
  root_->Open();
  // Asked after the adapter has opened. Without a name the store refuses to make its file, so a
  // read-only root gets no cache file.
  if (!root_->IsReadOnly() && root_->CacheBesideFile()) {
    WString path;
    root_->GetFilePath(path);
    path += u"~";
    store_.SetFileName(path);
  }
}

void GlobalObj::SetParameters(const WString& text) {
  // The flag is only ever raised: a later text that asks for no new file does not clear it.
  if (AsksForNewFile(text)) modelOnly_ = true;
  root_->SetParameters(text);
}

void GlobalObj::Save() {
  // Must precede the adapter's Save, or values still in the instances' caches would be absent from
  // the file. If a commit throws, the file is not written.
  CommitInstances(*this);
  root_->Save();
}

void GlobalObj::CreateModel(IModelContainerDa* container) {
  if (!container) throw eErrInvalidArgument;
  // The model is added first because BuildEntities looks up the host's entities by name in the
  // same container.
  container->AddModel(WStringDa(kModelAddress), WStringDa());
  BuildEntities(*container);
}

void GlobalObj::AttachModel(IModelContainerDa* container) {
  if (!container) throw eErrInvalidArgument;
  const int32_t count = container->GetModelCount();
  for (int32_t i = 0; i < count; ++i) {
    IModelDa* model = container->GetModel(static_cast<uint32_t>(i));
    if (!model) continue;
    WStringDa address;
    model->GetAddress(address);
    if (address.View() == kModelAddress) {
      // Set before the build, because the root entity takes a copy of the flag. The first model
      // with a matching address wins, and null entries are skipped.
      modelOnly_ = true;
      BuildEntities(*container);
      return;
    }
  }
  throw eErrRefused;
}

// Can succeed only once per object: on a second run the first name is already registered and
// RegisterEntity throws eErrRefused.
void GlobalObj::BuildEntities(IModelContainerDa& container) {
  const auto host = [&](const char16_t* name) { return container.GetEntity(WStringDa(name)); };
  RegisterEntity(names::kRoot, MakeEntity<E_rsx_root>(this, host(names::kRoot), modelOnly_));
  RegisterEntity(names::kChannelGroup,
                 MakeEntity<E_rsx_channelgroup>(this, host(names::kChannelGroup)));
  RegisterEntity(names::kChannel, MakeEntity<E_rsx_channel>(this, host(names::kChannel)));
  RegisterEntity(names::kSubmatrix, MakeEntity<E_submatrix>(this, host(names::kSubmatrix)));
  RegisterEntity(names::kLocalColumn, MakeEntity<E_localcolumn>(this, host(names::kLocalColumn)));
  RegisterEntity(names::kRegisterComment,
                 MakeEntity<E_Register_Comment>(this, host(names::kRegisterComment)));
  for (uint32_t type : names::kSequenceTypes) {
    const char16_t* name = SequenceTypeName(type);
    RegisterEntity(name, MakeEntity<E_xx_sequence>(this, host(name), type));
  }
}

void GlobalObj::GetFileName(WString& out) {
  root_->GetFileName(out);
}

void GlobalObj::GetFilePath(WString& out) {
  root_->GetFilePath(out);
}

void GlobalObj::GetLocation(WString& out) {
  root_->GetFilePath(out);
}

EntityElem& GlobalObj::FindEntity(const WString& name) {
  auto it = entities_.find(name);
  if (it == entities_.end()) it = entities_.find(u"");
  if (it == entities_.end()) throw eErrUnknownEntity;
  return *it->second;
}

// The element is taken by value, so each failure path destroys it. Names that differ only in case
// count as duplicates.
void GlobalObj::RegisterEntity(const WString& name, std::unique_ptr<EntityElem> element) {
  if (!element) throw eErrUnknownEntity;
  if (entities_.find(name) != entities_.end()) throw eErrRefused;
  try {
    entities_.emplace(name, std::move(element));
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

// The order is the map's caseless name order, not the order of registration. The pointers stay
// owned by the registry and end with it.
std::vector<EntityElem*> GlobalObj::Entities() const {
  std::vector<EntityElem*> entities;
  entities.reserve(entities_.size());
  for (const auto& entry : entities_) entities.push_back(entry.second.get());
  return entities;
}

WString GlobalObj::NewTemporaryId(InstElem* instance) {
  ++temporaryCounter_;
  WString id = FormatTemporary(static_cast<int32_t>(temporaryCounter_));
  // The map does not own the instance, which must outlive every lookup of this id.
  temporaries_[id] = instance;
  return id;
}

// The inverse of FindByKey. The instance's entity must have a host entity, since the tag name is
// read from it.
WString GlobalObj::MakeKey(InstElem* instance) {
  if (!instance) throw eErrInvalidInstance;
  WStringDa entityName;
  instance->GetEntity()->GetHostEntity()->GetName(entityName);
  WString id;
  instance->GetId(id);
  WString key(u"<");
  key.append(entityName.View());
  key += u">";
  key += id;
  key += u"</";
  key.append(entityName.View());
  key += u">";
  return key;
}

InstElem* GlobalObj::FindByKey(const WString& key) {
  MarkupReader reader(key);
  if (!reader.NextElement()) throw eErrInvalidInstance;
  const WString content = reader.Content();
  // For "<E>#3</E>" the temporary map alone decides and the tag plays no part; for "<E>0 2</E>"
  // entity E is searched for id "0 2".
  if (IsTemporaryId(content.View())) {
    const auto it = temporaries_.find(content);
    if (it == temporaries_.end()) throw eErrInvalidInstance;
    return it->second;
  }
  return FindEntity(reader.TagName()).FindInstance(content);
}

void GlobalObj::KeepHandle(IPluginInstanceDa* handle) {
  // Held in a Ref before the vector grows, so a failed allocation still releases it.
  hx::dsc::Ref<IPluginInstanceDa> kept(handle);
  try {
    keptHandles_.push_back(std::move(kept));
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

}  // namespace rsx_1_0
