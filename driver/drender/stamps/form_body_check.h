// The check of an overlay form's body before it goes into a job: the body must be a PCL XL operator
// sequence (values bound to attributes, known operators, embedded data whole) or the interpreter would
// reject the whole job. The body is fed in pieces, as it is read from its file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win/types.h"

class FormBodyCheck {
 public:
  void Feed(const BYTE* data, size_t size);
  // True when everything fed was whole operators, at least one.
  bool Finish() const;

 private:
  enum Stage : BYTE { kTag, kScalar, kArrayLengthTag, kArrayLength, kAttributeId, kDataLength, kData };
  void Tag(BYTE b);
  void Operator(BYTE b);
  void Attribute(uint32_t id);

  Stage stage_ = kTag;
  bool failed_ = false;
  uint64_t need_ = 0;       // bytes still to take in the stage
  uint32_t number_ = 0;     // a length or an attribute id being read, little-endian
  uint32_t shift_ = 0;
  BYTE element_ = 0;        // element size of the array being read
  uint32_t pending_ = 0;    // values not yet bound to an attribute
  bool afterOperator_ = false;  // embedded data may follow
  uint64_t operators_ = 0;
  uint32_t attributes_[8] = {};  // one-byte attribute ids given to the coming operator
};

struct PageStore;
// Checks the body a store holds (a form loaded by Rdr_LoadOverlayFile), read in pieces.
BOOL Rdr_CheckOverlayBody(PageStore* store);
