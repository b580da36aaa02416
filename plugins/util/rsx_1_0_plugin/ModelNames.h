// The names under which the rsx model (version 1_0) knows its entities, and
// the names of the attributes and relations that the framework itself reads
// or writes.
#pragma once

#include <cstdint>

namespace rsx_1_0::names {

// Supplies the UTF-16 spellings shared by all code that looks something up in the model, so that
// each is written once. They are constant pointers to literals and need neither construction nor
// release. Comparing two of them with == compares addresses, so the text must be compared through
// a string type.
inline constexpr const char16_t* kRoot = u"rsx_root";
inline constexpr const char16_t* kChannelGroup = u"rsx_channelgroup";
inline constexpr const char16_t* kChannel = u"rsx_channel";
inline constexpr const char16_t* kSubmatrix = u"submatrix";
inline constexpr const char16_t* kLocalColumn = u"localcolumn";
inline constexpr const char16_t* kRegisterComment = u"registercomment";
inline constexpr const char16_t* kDoubleSequence = u"double_sequence";

// The data types that have a value sequence entity, in registration order.
inline constexpr uint32_t kSequenceTypes[] = {1, 2, 3, 5, 6, 7, 8};

// From here on the names belong to attributes and relations, not entities. Singular and plural
// forms are different names, such as "submatrix" and "submatrices".
inline constexpr const char16_t* kName = u"name";
inline constexpr const char16_t* kDescription = u"description";
inline constexpr const char16_t* kIndex = u"index";
inline constexpr const char16_t* kChannelGroups = u"channelgroups";
inline constexpr const char16_t* kRegisterComments = u"registercomments";
inline constexpr const char16_t* kInstanceAttributes = u"instance_attributes";
inline constexpr const char16_t* kChannels = u"channels";
inline constexpr const char16_t* kSubmatrices = u"submatrices";
// Differs from the entity name in kRoot, which is "rsx_root"; the two cannot stand in for each
// other.
inline constexpr const char16_t* kRootRelation = u"root";
inline constexpr const char16_t* kDataType = u"datatype";
inline constexpr const char16_t* kGroup = u"group";
inline constexpr const char16_t* kLocalColumns = u"local_columns";
inline constexpr const char16_t* kMeasurement = u"measurement";
inline constexpr const char16_t* kNumberOfRows = u"number_of_rows";
inline constexpr const char16_t* kMeasurementQuantity = u"measurement_quantity";
// Has the same text as the entity name kSubmatrix. The two constants keep the uses apart, so
// changing one does not have to change the other.
inline constexpr const char16_t* kSubmatrixRelation = u"submatrix";
inline constexpr const char16_t* kSequenceRepresentation = u"sequence_representation";
inline constexpr const char16_t* kGlobalFlag = u"global_flag";
inline constexpr const char16_t* kIndependent = u"independent";
inline constexpr const char16_t* kValues = u"values";
inline constexpr const char16_t* kFlags = u"flags";
inline constexpr const char16_t* kGenerationParameters = u"generation_parameters";

// These describe how the values of a column are represented; they are not names of attributes or
// relations.
inline constexpr const char16_t* kExplicit = u"explicit";
inline constexpr const char16_t* kImplicitLinear = u"implicit_linear";
inline constexpr const char16_t* kImplicitConstant = u"implicit_constant";
inline constexpr const char16_t* kRawLinear = u"raw_linear";

}  // namespace rsx_1_0::names
