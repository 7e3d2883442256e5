/*
 * Converts the request, its spec and status, and its list to and from JSON. One template per
 * record names its members once, and both ReadJson and WriteJson call it, with the reader or the
 * writer as the form, so the two directions share the same names and order. The request itself
 * goes through EnvelopeMembers instead.
 */
#include "api/v1alpha2/web_console_request.h"

#include "api/v1alpha2/envelope.h"

namespace orx::api::v1alpha2 {

namespace {

using text::WhenEmpty;

// Spec is deduced as const when writing and as mutable when reading, so one body serves both.
template <class Form, class Spec>
void SpecMembers(Form& f, Spec& spec) {
  f.String("name", &spec.name, WhenEmpty::kWritten);
  f.String("publicKey", &spec.public_key, WhenEmpty::kWritten);
}

template <class Form, class Status>
void StatusMembers(Form& f, Status& status) {
  f.String("response", &status.response);
  // Without kWritten an unset time would vanish; with it, a fresh status encodes as
  // {"expiryTime":null}.
  f.Time("expiryTime", &status.expiry_time, WhenEmpty::kWritten);
  f.String("proxyAddr", &status.proxy_addr);
}

template <class Form, class List>
void ListMembers(Form& f, List& list) {
  f.String("kind", &list.kind);
  f.String("apiVersion", &list.api_version);
  f.Record("metadata", &list.metadata);
  f.OptionalRecords("items", &list.items, WhenEmpty::kWritten);
}

}  // namespace

void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestSpec* out) { SpecMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestSpec& in) { SpecMembers(w, in); }
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestStatus* out) { StatusMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestStatus& in) { StatusMembers(w, in); }
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequest* out) { EnvelopeMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequest& in) { EnvelopeMembers(w, in); }
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestList* out) { ListMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestList& in) { ListMembers(w, in); }

}  // namespace orx::api::v1alpha2
