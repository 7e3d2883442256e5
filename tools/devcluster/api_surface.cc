/*
 * Holds the table of API resources the development cluster lists and turns it into a tree of
 * groups, versions and resources. Build walks kRows once, splitting the space-separated columns
 * with Words and expanding subresource names with Subresource. It compares each row only with the
 * group and version added last, so the order of the rows is both the order of the result and what
 * keeps a group in one piece. ApiSurface builds the tree at its first call and hands out the same
 * read-only copy from then on.
 */
#include "tools/devcluster/api_surface.h"

#include <string_view>

#include "platform/text/unicode.h"
#include "tools/devcluster/api_status.h"

namespace orx::devcluster {
namespace {

// The verb sets are split by Words, which keeps their order, so the order here is the one the tree
// carries. A row whose resource takes another set spells it out, as the web console requests do:
// they can be created and deleted but not patched or updated.
constexpr const char* kAll = "create delete deletecollection get list patch update watch";
// The full set without deletecollection, for namespaces, which are deleted one at a time.
constexpr const char* kNoCollection = "create delete get list patch update watch";
constexpr const char* kCreate = "create";
constexpr const char* kRead = "get list";

// One resource per row, its group version's rows together; a group's versions appear in the
// order of preference, and the groups in the order discovery lists them.
struct Row {
  // Text before the slash is the group and text after it the version. Without a slash the whole
  // text is the version and the group name is empty, as for v1, the core group.
  const char* group_version;
  const char* plural;
  const char* kind;
  bool namespaced;
  const char* verbs;         // space-separated
  // Bare names without the parent's plural. An empty text gives no subresources, and a name
  // Subresource has no case for gets get, patch and update on the parent's own kind.
  const char* subresources;  // space-separated
  const char* short_names;   // space-separated
  // The default lets a row stop after the short names; such a resource gets no category.
  bool in_all = false;       // in the category "all", as kubectl get all shows
};

constexpr bool kNs = true;
constexpr bool kCluster = false;

// Rows are filled by position, and the verbs, subresources and short names are all plain text:
// swapping two of them still compiles, and status in the wrong column would become a short name. A
// resource served in two versions has a row in each, as horizontalpodautoscalers has under
// autoscaling/v2 and autoscaling/v1, and the same plural may recur in another group, as events
// does.
constexpr Row kRows[] = {
    {"v1", "bindings", "Binding", kNs, kCreate, "", ""},
    {"v1", "componentstatuses", "ComponentStatus", kCluster, kRead, "", "cs"},
    {"v1", "configmaps", "ConfigMap", kNs, kAll, "", "cm"},
    {"v1", "endpoints", "Endpoints", kNs, kAll, "", "ep"},
    {"v1", "events", "Event", kNs, kAll, "", "ev"},
    {"v1", "limitranges", "LimitRange", kNs, kAll, "", "limits"},
    {"v1", "namespaces", "Namespace", kCluster, kNoCollection, "finalize status", "ns"},
    {"v1", "nodes", "Node", kCluster, kAll, "proxy status", "no"},
    {"v1", "persistentvolumeclaims", "PersistentVolumeClaim", kNs, kAll, "status", "pvc"},
    {"v1", "persistentvolumes", "PersistentVolume", kCluster, kAll, "status", "pv"},
    {"v1", "pods", "Pod", kNs, kAll,
     "attach binding ephemeralcontainers eviction exec log portforward proxy resize status", "po", true},
    {"v1", "podtemplates", "PodTemplate", kNs, kAll, "", ""},
    {"v1", "replicationcontrollers", "ReplicationController", kNs, kAll, "scale status", "rc", true},
    {"v1", "resourcequotas", "ResourceQuota", kNs, kAll, "status", "quota"},
    {"v1", "secrets", "Secret", kNs, kAll, "", ""},
    {"v1", "serviceaccounts", "ServiceAccount", kNs, kAll, "token", "sa"},
    {"v1", "services", "Service", kNs, kAll, "proxy status", "svc", true},
    {"apiregistration.k8s.io/v1", "apiservices", "APIService", kCluster, kAll, "status", ""},
    {"apps/v1", "controllerrevisions", "ControllerRevision", kNs, kAll, "", ""},
    {"apps/v1", "daemonsets", "DaemonSet", kNs, kAll, "status", "ds", true},
    {"apps/v1", "deployments", "Deployment", kNs, kAll, "scale status", "deploy", true},
    {"apps/v1", "replicasets", "ReplicaSet", kNs, kAll, "scale status", "rs", true},
    {"apps/v1", "statefulsets", "StatefulSet", kNs, kAll, "scale status", "sts", true},
    {"events.k8s.io/v1", "events", "Event", kNs, kAll, "", "ev"},
    {"authentication.k8s.io/v1", "selfsubjectreviews", "SelfSubjectReview", kCluster, kCreate, "", ""},
    {"authentication.k8s.io/v1", "tokenreviews", "TokenReview", kCluster, kCreate, "", ""},
    {"authorization.k8s.io/v1", "localsubjectaccessreviews", "LocalSubjectAccessReview", kNs, kCreate, "", ""},
    {"authorization.k8s.io/v1", "selfsubjectaccessreviews", "SelfSubjectAccessReview", kCluster, kCreate, "", ""},
    {"authorization.k8s.io/v1", "selfsubjectrulesreviews", "SelfSubjectRulesReview", kCluster, kCreate, "", ""},
    {"authorization.k8s.io/v1", "subjectaccessreviews", "SubjectAccessReview", kCluster, kCreate, "", ""},
    {"autoscaling/v2", "horizontalpodautoscalers", "HorizontalPodAutoscaler", kNs, kAll, "status", "hpa", true},
    {"autoscaling/v1", "horizontalpodautoscalers", "HorizontalPodAutoscaler", kNs, kAll, "status", "hpa", true},
    {"batch/v1", "cronjobs", "CronJob", kNs, kAll, "status", "cj", true},
    {"batch/v1", "jobs", "Job", kNs, kAll, "status", "", true},
    {"certificates.k8s.io/v1", "certificatesigningrequests", "CertificateSigningRequest", kCluster, kAll,
     "approval status", "csr"},
    {"networking.k8s.io/v1", "ingressclasses", "IngressClass", kCluster, kAll, "", ""},
    {"networking.k8s.io/v1", "ingresses", "Ingress", kNs, kAll, "status", "ing"},
    {"networking.k8s.io/v1", "networkpolicies", "NetworkPolicy", kNs, kAll, "", "netpol"},
    {"policy/v1", "poddisruptionbudgets", "PodDisruptionBudget", kNs, kAll, "status", "pdb"},
    {"rbac.authorization.k8s.io/v1", "clusterrolebindings", "ClusterRoleBinding", kCluster, kAll, "", ""},
    {"rbac.authorization.k8s.io/v1", "clusterroles", "ClusterRole", kCluster, kAll, "", ""},
    {"rbac.authorization.k8s.io/v1", "rolebindings", "RoleBinding", kNs, kAll, "", ""},
    {"rbac.authorization.k8s.io/v1", "roles", "Role", kNs, kAll, "", ""},
    {"storage.k8s.io/v1", "csidrivers", "CSIDriver", kCluster, kAll, "", ""},
    {"storage.k8s.io/v1", "csinodes", "CSINode", kCluster, kAll, "", ""},
    {"storage.k8s.io/v1", "csistoragecapacities", "CSIStorageCapacity", kNs, kAll, "", ""},
    {"storage.k8s.io/v1", "storageclasses", "StorageClass", kCluster, kAll, "", "sc"},
    {"storage.k8s.io/v1", "volumeattachments", "VolumeAttachment", kCluster, kAll, "status", ""},
    {"admissionregistration.k8s.io/v1", "mutatingwebhookconfigurations", "MutatingWebhookConfiguration", kCluster, kAll,
     "", ""},
    {"admissionregistration.k8s.io/v1", "validatingadmissionpolicies", "ValidatingAdmissionPolicy", kCluster, kAll,
     "status", ""},
    {"admissionregistration.k8s.io/v1", "validatingadmissionpolicybindings", "ValidatingAdmissionPolicyBinding",
     kCluster, kAll, "", ""},
    {"admissionregistration.k8s.io/v1", "validatingwebhookconfigurations", "ValidatingWebhookConfiguration", kCluster,
     kAll, "", ""},
    {"apiextensions.k8s.io/v1", "customresourcedefinitions", "CustomResourceDefinition", kCluster, kAll, "status",
     "crd crds"},
    {"scheduling.k8s.io/v1", "priorityclasses", "PriorityClass", kCluster, kAll, "", "pc"},
    {"coordination.k8s.io/v1", "leases", "Lease", kNs, kAll, "", ""},
    {"node.k8s.io/v1", "runtimeclasses", "RuntimeClass", kCluster, kAll, "", ""},
    {"discovery.k8s.io/v1", "endpointslices", "EndpointSlice", kNs, kAll, "", ""},
    {"flowcontrol.apiserver.k8s.io/v1", "flowschemas", "FlowSchema", kCluster, kAll, "status", ""},
    {"flowcontrol.apiserver.k8s.io/v1", "prioritylevelconfigurations", "PriorityLevelConfiguration", kCluster, kAll,
     "status", ""},
    // Custom resources of common add-ons: certificates, GitOps, a CNI, secrets, the gateway API,
    // autoscaling, policies, monitoring, snapshots and an ingress controller.
    {"acme.cert-manager.io/v1", "challenges", "Challenge", kNs, kAll, "status", ""},
    {"acme.cert-manager.io/v1", "orders", "Order", kNs, kAll, "status", ""},
    {"argoproj.io/v1alpha1", "applications", "Application", kNs, kAll, "", "app apps"},
    {"argoproj.io/v1alpha1", "applicationsets", "ApplicationSet", kNs, kAll, "status", "appset appsets"},
    {"argoproj.io/v1alpha1", "appprojects", "AppProject", kNs, kAll, "", "appproj appprojs"},
    {"cert-manager.io/v1", "certificaterequests", "CertificateRequest", kNs, kAll, "status", "cr crs"},
    {"cert-manager.io/v1", "certificates", "Certificate", kNs, kAll, "status", "cert certs"},
    {"cert-manager.io/v1", "clusterissuers", "ClusterIssuer", kCluster, kAll, "status", ""},
    {"cert-manager.io/v1", "issuers", "Issuer", kNs, kAll, "status", ""},
    {"crd.projectcalico.org/v1", "bgpconfigurations", "BGPConfiguration", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "bgppeers", "BGPPeer", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "blockaffinities", "BlockAffinity", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "felixconfigurations", "FelixConfiguration", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "globalnetworkpolicies", "GlobalNetworkPolicy", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "ipamblocks", "IPAMBlock", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "ippools", "IPPool", kCluster, kAll, "", ""},
    {"crd.projectcalico.org/v1", "networkpolicies", "NetworkPolicy", kNs, kAll, "", ""},
    {"external-secrets.io/v1beta1", "clustersecretstores", "ClusterSecretStore", kCluster, kAll, "status", "css"},
    {"external-secrets.io/v1beta1", "externalsecrets", "ExternalSecret", kNs, kAll, "status", "es"},
    {"external-secrets.io/v1beta1", "secretstores", "SecretStore", kNs, kAll, "status", "ss"},
    {"external-secrets.io/v1alpha1", "pushsecrets", "PushSecret", kNs, kAll, "status", ""},
    {"gateway.networking.k8s.io/v1", "gatewayclasses", "GatewayClass", kCluster, kAll, "status", "gc"},
    {"gateway.networking.k8s.io/v1", "gateways", "Gateway", kNs, kAll, "status", "gtw"},
    {"gateway.networking.k8s.io/v1", "grpcroutes", "GRPCRoute", kNs, kAll, "status", ""},
    {"gateway.networking.k8s.io/v1", "httproutes", "HTTPRoute", kNs, kAll, "status", ""},
    {"gateway.networking.k8s.io/v1beta1", "gatewayclasses", "GatewayClass", kCluster, kAll, "status", "gc"},
    {"gateway.networking.k8s.io/v1beta1", "gateways", "Gateway", kNs, kAll, "status", "gtw"},
    {"gateway.networking.k8s.io/v1beta1", "httproutes", "HTTPRoute", kNs, kAll, "status", ""},
    {"gateway.networking.k8s.io/v1beta1", "referencegrants", "ReferenceGrant", kNs, kAll, "", "refgrant"},
    {"keda.sh/v1alpha1", "clustertriggerauthentications", "ClusterTriggerAuthentication", kCluster, kAll, "status",
     "cta"},
    {"keda.sh/v1alpha1", "scaledjobs", "ScaledJob", kNs, kAll, "status", "sj"},
    {"keda.sh/v1alpha1", "scaledobjects", "ScaledObject", kNs, kAll, "status", "so"},
    {"keda.sh/v1alpha1", "triggerauthentications", "TriggerAuthentication", kNs, kAll, "status", "ta"},
    {"kyverno.io/v1", "clusterpolicies", "ClusterPolicy", kCluster, kAll, "status", "cpol"},
    {"kyverno.io/v1", "policies", "Policy", kNs, kAll, "status", "pol"},
    {"kyverno.io/v2", "cleanuppolicies", "CleanupPolicy", kNs, kAll, "status", "cleanpol"},
    {"kyverno.io/v2", "policyexceptions", "PolicyException", kNs, kAll, "", "polex"},
    {"monitoring.coreos.com/v1", "alertmanagers", "Alertmanager", kNs, kAll, "scale status", "am"},
    {"monitoring.coreos.com/v1", "podmonitors", "PodMonitor", kNs, kAll, "", "pmon"},
    {"monitoring.coreos.com/v1", "probes", "Probe", kNs, kAll, "", "prb"},
    {"monitoring.coreos.com/v1", "prometheuses", "Prometheus", kNs, kAll, "scale status", "prom"},
    {"monitoring.coreos.com/v1", "prometheusrules", "PrometheusRule", kNs, kAll, "", "promrule"},
    {"monitoring.coreos.com/v1", "servicemonitors", "ServiceMonitor", kNs, kAll, "", "smon"},
    {"monitoring.coreos.com/v1alpha1", "alertmanagerconfigs", "AlertmanagerConfig", kNs, kAll, "", "amcfg"},
    {"monitoring.coreos.com/v1alpha1", "scrapeconfigs", "ScrapeConfig", kNs, kAll, "", "scfg"},
    {"snapshot.storage.k8s.io/v1", "volumesnapshotclasses", "VolumeSnapshotClass", kCluster, kAll, "", "vsclass"},
    {"snapshot.storage.k8s.io/v1", "volumesnapshotcontents", "VolumeSnapshotContent", kCluster, kAll, "status", "vsc"},
    {"snapshot.storage.k8s.io/v1", "volumesnapshots", "VolumeSnapshot", kNs, kAll, "status", "vs"},
    {"traefik.io/v1alpha1", "ingressroutes", "IngressRoute", kNs, kAll, "", ""},
    {"traefik.io/v1alpha1", "middlewares", "Middleware", kNs, kAll, "", ""},
    {"traefik.io/v1alpha1", "tlsoptions", "TLSOption", kNs, kAll, "", ""},
    {"vm.orx.dev/v1alpha2", kMachines, "VirtualMachine", kNs, kRead, "", "vm", true},
    {"vm.orx.dev/v1alpha2", kRequests, "VirtualMachineWebConsoleRequest", kNs, "create delete get list watch", "",
     "wcr", true},
    {"wgpolicyk8s.io/v1alpha2", "clusterpolicyreports", "ClusterPolicyReport", kCluster, kAll, "", "cpolr"},
    {"wgpolicyk8s.io/v1alpha2", "policyreports", "PolicyReport", kNs, kAll, "", "polr"},
    // An aggregated API, which comes after the custom resources.
    {"metrics.k8s.io/v1beta1", "nodes", "NodeMetrics", kCluster, kRead, "", ""},
    {"metrics.k8s.io/v1beta1", "pods", "PodMetrics", kNs, kRead, "", ""},
};

// Splits at blanks and skips empty pieces, so doubled, leading or trailing blanks add no word and
// an empty text gives an empty list. For crd crds, the first pass finds the blank at 3, takes crd
// and removes 4 characters; the second finds no blank, takes crds and stops.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    auto blank = text.find(' ');
    // A blank at position 0 means there is no word before it. With no blank left, find returns
    // npos, and substr then takes the whole rest as the last word.
    if (blank != 0) out.emplace_back(text.substr(0, blank));
    // This has to come before the removal: npos + 1 wraps to 0, nothing would be removed, and the
    // loop would add the last word without end.
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return out;
}

// What a subresource answers with and which verbs it takes, as the built-in ones do.
ServedSubresource Subresource(const std::string& name, const std::string& group, const std::string& version,
                              const std::string& kind) {
  // Scale has a kind of its own whatever the parent is, so deployments in apps and prometheuses in
  // monitoring.coreos.com both answer with autoscaling/v1 Scale.
  if (name == "scale") return {name, "autoscaling", "v1", "Scale", {"get", "patch", "update"}};
  // Eviction, token and binding take a posted object of their own kind, so create is their only
  // verb and the parent's group and version play no part.
  if (name == "eviction") return {name, "policy", "v1", "Eviction", {"create"}};
  if (name == "token") return {name, "authentication.k8s.io", "v1", "TokenRequest", {"create"}};
  if (name == "binding") return {name, "", "v1", "Binding", {"create"}};
  if (name == "log") return {name, group, version, kind, {"get"}};
  // These open a connection through the parent rather than read or change an object, hence create
  // and get without patch or update.
  if (name == "exec" || name == "attach" || name == "portforward" || name == "proxy") {
    return {name, group, version, kind, {"create", "get"}};
  }
  // Status, finalize, approval, resize and ephemeralcontainers end here: each works on the parent
  // object, so group, version and kind are the parent's. Status of deployments gives apps, v1 and
  // Deployment.
  return {name, group, version, kind, {"get", "patch", "update"}};
}

// For autoscaling/v2 the group is new, so a group and a version are added; the autoscaling/v1 row
// that follows finds the same group last but another version, and adds only v1 after v2. The group
// ends with two versions in order of preference.
std::vector<ServedGroup> Build() {
  std::vector<ServedGroup> groups;
  for (const Row& row : kRows) {
    std::string_view gv = row.group_version;
    auto slash = gv.find('/');
    std::string group(slash == std::string_view::npos ? "" : gv.substr(0, slash));
    std::string version(slash == std::string_view::npos ? gv : gv.substr(slash + 1));
    // A row placed away from its group would open a second entry with the same name here, since
    // earlier groups are not searched.
    if (groups.empty() || groups.back().name != group) groups.push_back({group, {}});
    // Taken after the push above, which may move the groups in memory and would leave an earlier
    // reference dangling. Nothing else adds a group in this pass, so it stays valid to the end of
    // it.
    auto& versions = groups.back().versions;
    if (versions.empty() || versions.back().version != version) versions.push_back({version, {}});
    ServedResource r{row.plural,       text::ToLower(row.kind), row.kind, row.namespaced,
                     Words(row.verbs), Words(row.short_names),  {},       {}};
    if (row.in_all) r.categories = {"all"};
    for (const auto& sub : Words(row.subresources))
      r.subresources.push_back(Subresource(sub, group, version, row.kind));
    // The last version is the one this row belongs to, whether it was just added or came from an
    // earlier row.
    versions.back().resources.push_back(std::move(r));
  }
  return groups;
}

}  // namespace

const std::vector<ServedGroup>& ApiSurface() {
  // A local static is initialised once even when several threads make the first call at the same
  // time. The vector is allocated and never deleted, so references to it stay valid until the
  // process ends, also in destructors of other static objects.
  static const auto* surface = new std::vector<ServedGroup>(Build());
  return *surface;
}

}  // namespace orx::devcluster
