#include "framework/UFormaProcesos.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/Ugnproce.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"

namespace framework {
namespace {

constexpr int kNotesHeight = 33;
constexpr int kCompanyBarHeight = 33;
constexpr const rtl::Char* kLoopback = u"127.0.0.1";

// A socket closed on every path.
class SocketHandle {
 public:
  explicit SocketHandle(int fd) noexcept : fd_(fd) {}
  // A copy would close the same descriptor a second time.
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// The local address this machine would use to reach the server ("host" or "host:port"):
// a datagram socket is connected, which sends nothing, and asked for its own address.
// The loopback address when the server is this machine or cannot be resolved.
rtl::String LocalAddressTowards(const rtl::String& server) {
  std::string host = rtl::ToUtf8(rtl::Trim(server));
  const size_t colon = host.rfind(':');
  // Cuts a port only after a single colon: "server:80" becomes "server", while text with several
  // colons, such as an IPv6 address, stays whole.
  if (colon != std::string::npos && host.find(':') == colon) host.resize(colon);
  if (host.empty()) return kLoopback;
  addrinfo hints{};
  // IPv4 only, to match the sockaddr_in and the INET_ADDRSTRLEN buffer used below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), "9", &hints, &found) != 0 || found == nullptr) return kLoopback;
  // Frees the address list on each return below.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  SocketHandle socket(::socket(AF_INET, SOCK_DGRAM, 0));
  if (socket.get() < 0 || ::connect(socket.get(), found->ai_addr, found->ai_addrlen) != 0) return kLoopback;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return kLoopback;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) return kLoopback;
  return rtl::FromUtf8(text);
}

// Any other protocol value, an empty one included, takes the local server in ConnectToServer and
// the loopback address in Login.
bool IsDcom() { return gStProtocolo == u"DCOM"; }

}  // namespace

TFrmFormaProcesos::TFrmFormaProcesos(rtl::TComponent* AOwner)
    : vcl::TForm(AOwner),
      DtsFrm(std::make_unique<data::TDataSource>()),
      QryGnEmpre(std::make_unique<SClientDataSet>()) {
  SetClientWidth(648);
  SetClientHeight(517);

  ZNotas1 = rtl::Create<TZNotas>(this);
  ZNotas1->SetName(u"ZNotas1");
  ZNotas1->SetParent(this);

  PnlEmpresa = rtl::Create<vcl::TPanel>(this);
  PnlEmpresa->SetName(u"PnlEmpresa");
  PnlEmpresa->SetParent(this);
  PnlEmpresa->SetBevelOuter(vcl::bvNone);
  PnlEmpresa->SetCaption(u"");
  LblEmpresa = rtl::Create<vcl::TLabel>(this);
  LblEmpresa->SetName(u"LblEmpresa");
  LblEmpresa->SetParent(PnlEmpresa);
  LblEmpresa->SetBounds(16, 9, 45, 13);
  LblEmpresa->SetCaption(u"Empresa");
  cmbEmpresa = rtl::Create<TZsCmbCodigo>(this);
  cmbEmpresa->SetName(u"cmbEmpresa");
  cmbEmpresa->SetParent(PnlEmpresa);
  cmbEmpresa->SetBounds(72, 5, 321, 21);
  cmbEmpresa->SetTabStop(true);

  ScBFrm = rtl::Create<vcl::TScrollBox>(this);
  ScBFrm->SetName(u"ScBFrm");
  ScBFrm->SetParent(this);
  ScBFrm->SetBorderStyle(vcl::bsNone);

  PnlOkCancel = rtl::Create<vcl::TPanel>(this);
  PnlOkCancel->SetName(u"PnlOkCancel");
  PnlOkCancel->SetParent(ScBFrm);
  PnlOkCancel->SetBounds(136, 344, 329, 48);
  PnlOkCancel->SetCaption(u"");
  auto button = [this](auto* created, const rtl::Char* name, const rtl::Char* caption, int left) {
    created->SetName(name);
    created->SetParent(PnlOkCancel);
    created->SetBounds(left, 8, 89, 33);
    created->SetCaption(caption);
    created->SetTabStop(true);
    return created;
  };
  BitBtnAcepta = button(rtl::Create<vcl::TBitBtn>(this), u"BitBtnAcepta", u"&Aceptar", 16);
  ZSDBQbe1 = button(rtl::Create<TZSDBQbe>(this), u"ZSDBQbe1", u"&Consultar", 111);
  BitBtnAyuda = button(rtl::Create<vcl::TBitBtn>(this), u"BitBtnAyuda", u"Ay&uda", 206);
  BitBtnAyuda->SetKind(vcl::bkHelp);
  BitBtnCancela = button(rtl::Create<vcl::TBitBtn>(this), u"BitBtnCancela", u"&Cancelar", 301);

  DCOMCnction = rtl::Create<SDCOMConnection>(this);
  DCOMCnction->SetName(u"DCOMCnction");

  QryGnEmpre->SetName(u"QryGnEmpre");
  QryGnEmpre->SetRemoteServer(DCOMCnction);
  QryGnEmpre->SetProviderName(kCompanyProvider);
  QryGnEmpre->SetCommandText(
      u"SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR");

  Layout();
  OnCreate = [this](rtl::TObject* Sender) { FormCreate(Sender); };
  OnResize = [this](rtl::TObject* Sender) { FormResize(Sender); };
  cmbEmpresa->OnChange = [this](rtl::TObject* Sender) { cmbEmpresaChange(Sender); };
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::FormCreate(rtl::TObject*) {
  ConnectToServer();
  Login();
  FillCompanies();
}

void TFrmFormaProcesos::FormResize(rtl::TObject*) { Layout(); }

// Stacks the two bars from the top and gives the scroll box what is left: with a client height of
// 517 it starts at 66 and is 451 high. Below 66 the height stays at 0 instead of going negative.
void TFrmFormaProcesos::Layout() {
  const int width = ClientWidth();
  ZNotas1->SetBounds(0, 0, width, kNotesHeight);
  PnlEmpresa->SetBounds(0, kNotesHeight, width, kCompanyBarHeight);
  const int top = kNotesHeight + kCompanyBarHeight;
  ScBFrm->SetBounds(0, top, width, std::max(0, ClientHeight() - top));
}

void TFrmFormaProcesos::cmbEmpresaChange(rtl::TObject*) {
  const rtl::String code = cmbEmpresa->Code();
  if (code.empty()) return;
  MakeCompanyCurrent(static_cast<rtl::SmallInt>(rtl::StrToInt(code)));
}

void TFrmFormaProcesos::CambiarAltura(rtl::Integer pInAltura) { SetClientHeight(pInAltura); }

void TFrmFormaProcesos::CambiarTamano(rtl::Integer pInAncho, rtl::Integer pInAltura) {
  SetClientWidth(pInAncho);
  SetClientHeight(pInAltura);
}

// Reads back what MakeCompanyCurrent stored, so other code that writes the application's Tag
// changes this answer.
rtl::SmallInt TFrmFormaProcesos::CodigoEmpresa() const {
  return static_cast<rtl::SmallInt>(vcl::Application()->Tag());
}

void TFrmFormaProcesos::ConnectToServer() {
  // Closed first, so that Open below activates the server with the new settings.
  DCOMCnction->Close();
  if (IsDcom()) {
    DCOMCnction->SetComputerName(gStParSrv);
    DCOMCnction->SetServerGUID(gStServerGUID);
    DCOMCnction->SetServerName(gStServerName);
    // While these are empty, activation falls back to the ServerGUID and ServerName set above;
    // values left from an earlier local connection would take precedence over them.
    DCOMCnction->SetSServerGUID(u"");
    DCOMCnction->SetSServerName(u"");
    DCOMCnction->SetSPublicKeyToken(u"");
  } else {
    // The local server object, told afterwards which protocol and server it serves.
    DCOMCnction->SetComputerName(u"");
    DCOMCnction->SetServerGUID(gStServerGUIDNet);
    DCOMCnction->SetServerName(gStServerNameNet);
    DCOMCnction->SetSServerGUID(gStServerGUIDNet);
    DCOMCnction->SetSServerName(gStServerNameNet);
    DCOMCnction->SetSPublicKeyToken(gStPublicKeyToken);
  }
  DCOMCnction->Open();
  if (!IsDcom()) {
    ole::Variant protocol(gStProtocolo);
    ole::Variant server(gStParSrv);
    // The arguments go by address, hence the named variants that live until the call returns.
    DCOMCnction->Invoke(u"Set_Appserver", {&protocol, &server});
  }
}

// Sends the login as one array and stores the session globals only after the status and the size
// of the answer have been checked, so a refused login leaves them untouched.
void TFrmFormaProcesos::Login() {
  const rtl::String company = rtl::Trim(gStParEmp);
  // A blank company logs in as company 0.
  const rtl::Integer companyCode = company.empty() ? 0 : rtl::StrToInt(company);
  const rtl::String address = IsDcom() ? LocalAddressTowards(gStParSrv) : rtl::String(kLoopback);
  // The nine values carry no names, so their position is what tells them apart; keep the order.
  ole::Variant record =
      ole::VarArrayOf({ole::Variant(gStAliasCnx), ole::Variant(gStParUsu), ole::Variant(gStParPas),
                       ole::Variant(rtl::String()), ole::Variant(companyCode), ole::Variant(gStNombProg),
                       ole::Variant(address), ole::Variant(gStProtocolo), ole::Variant(u"N")});
  ole::Variant output = ole::VarArrayCreate(0, -1);
  ole::Variant errorText{rtl::String()};
  const ole::Variant status = DCOMCnction->Invoke(u"ProgramLogin", {&record, &output, &errorText});
  if (status.AsInteger() != 0) throw rtl::Exception(u"Error al iniciar sesión: " + ole::VarToStr(errorText));

  // Output: session number, user type, company name.
  const rtl::Integer low = ole::VarArrayLowBound(output);
  // At least two elements are needed, as two are read below: bounds 0 to 1 give 1 and pass, 0 to 0
  // give 0 and fail.
  if (!output.IsArray() || ole::VarArrayHighBound(output) - low < 1)
    throw rtl::Exception(u"Error al iniciar sesión: respuesta incompleta del servidor");
  gInSessionID = output[low].AsInteger();
  gStTipoUsuario = ole::VarToStr(output[low + 1]);
  gStCodiUsua = rtl::Trim(gStParUsu);
  gStPassUsua = gStParPas;
  gStDirIP = address;
  // Written from the number, so "007" is stored as "7", the same form MakeCompanyCurrent produces.
  gStCodiEmpr = rtl::IntToStr(companyCode);
}

void TFrmFormaProcesos::FillCompanies() {
  // Closing first makes Open fetch the rows again.
  QryGnEmpre->Close();
  QryGnEmpre->Open();
  cmbEmpresa->Clear();
  for (QryGnEmpre->First(); !QryGnEmpre->Eof(); QryGnEmpre->Next())
    cmbEmpresa->AddItem(rtl::Trim(QryGnEmpre->FieldByName(u"NOM_EMPR")->AsString()),
                        rtl::Trim(QryGnEmpre->FieldByName(u"COD_EMPR")->AsString()));
  // Comes after the loop because the list must be filled before a code can be selected, and
  // because the loop leaves the cursor at the end, from where Locate moves it to the company's
  // row.
  MakeCompanyCurrent(static_cast<rtl::SmallInt>(rtl::StrToInt(gStCodiEmpr)));
}

// Shared by the combo box handler and FillCompanies, so a choice by the user and the login's
// company take the same path.
void TFrmFormaProcesos::MakeCompanyCurrent(rtl::SmallInt company) {
  gStCodiEmpr = rtl::IntToStr(company);
  vcl::Application()->SetTag(company);
  cmbEmpresa->SelectCode(gStCodiEmpr);
  // The search is skipped while the company data set is closed; the global and the Tag are set
  // either way.
  if (QryGnEmpre->Active()) QryGnEmpre->Locate(u"COD_EMPR", ole::Variant(static_cast<rtl::Integer>(company)));
}

}  // namespace framework
