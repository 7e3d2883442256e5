/*
 * Binds each connection flag to a field of the run context's overrides, then attaches completion
 * callbacks to four of them. Nothing is loaded here: the callbacks ask the context for its loader
 * only when a completion is requested.
 */
#include "cmd/plugin/vm/connection_flags.h"

#include "cmd/plugin/vm/vm_completion.h"

namespace orx::vm {

// The flags write into `ctx` and the callbacks hold a reference to it, so `ctx` must outlive
// `flags`.
void AddConnectionFlags(cli::FlagSet& flags, RunContext& ctx) {
  auto& o = ctx.overrides;
  flags.StringVar(&o.kubeconfig, "kubeconfig", "", "",
                  "Path to the kubeconfig file to use, instead of $KUBECONFIG or ~/.kube/config");
  flags.StringVar(&o.context, "context", "", "", "The name of the kubeconfig context to use");
  flags.StringVar(&o.cluster, "cluster", "", "", "The name of the kubeconfig cluster to use");
  flags.StringVar(&o.user, "user", "", "", "The name of the kubeconfig user to use");
  flags.StringVar(&o.namespace_, "namespace", "n", "", "The namespace of the virtual machine");
  flags.StringVar(&o.server, "server", "s", "", "The address and port of the Kubernetes API server");
  flags.StringVar(&o.token, "token", "", "", "Bearer token for authentication to the API server");
  flags.StringVar(&o.impersonate, "as", "", "", "Username to impersonate for the operation");
  flags.StringArrayVar(&o.impersonate_groups, "as-group", "", {},
                       "Group to impersonate for the operation; repeat the flag for several groups");
  flags.StringVar(&o.impersonate_uid, "as-uid", "", "", "UID to impersonate for the operation");
  flags.StringVar(&o.certificate_authority, "certificate-authority", "", "",
                  "Path to a certificate file of the certificate authority");
  flags.StringVar(&o.client_certificate, "client-certificate", "", "", "Path to a client certificate file for TLS");
  flags.StringVar(&o.client_key, "client-key", "", "", "Path to a client key file for TLS");
  flags.BoolVar(&o.insecure_skip_tls_verify, "insecure-skip-tls-verify", "", false,
                "If true, the server's certificate is not checked: the connection is not secure");
  flags.StringVar(&o.tls_server_name, "tls-server-name", "", "",
                  "Server name to check the server's certificate against, instead of the server's host");
  // Kept as text, so a value such as "2m" is not parsed here; the default is "0", where the other
  // text flags default to empty.
  flags.StringVar(&o.request_timeout, "request-timeout", "", "0",
                  "How long a single request to the server may take, with a unit (1s, 2m, 3h); 0: no limit");
  // `entry` is captured by value because the returned callback outlives this call. The typed text
  // is ignored: for "de" the callback still returns every offerable name, not only "dev".
  auto names = [&ctx](KubeconfigEntry entry) {
    return [&ctx, entry](const std::string&) { return CompleteKubeconfigNames(ctx.loader(), entry); };
  };
  // `Lookup` finds a flag by its long name and the result is used unchecked, so these lines must
  // follow the definitions above and spell the names alike.
  flags.Lookup("context")->complete_value = names(KubeconfigEntry::kContext);
  flags.Lookup("cluster")->complete_value = names(KubeconfigEntry::kCluster);
  flags.Lookup("user")->complete_value = names(KubeconfigEntry::kUser);
  // Unlike the three above, this one passes the typed text on, and may ask the cluster, hence the
  // time limit, read when the callback runs.
  flags.Lookup("namespace")->complete_value = [&ctx](const std::string& partial) {
    return CompleteNamespaces(ctx.loader(), ctx.limits.completion, partial);
  };
}

}  // namespace orx::vm
