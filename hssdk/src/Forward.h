// Forward declarations of the messaging library's classes, so headers can name them without
// including their definitions.
#pragma once

namespace hs::engine {

// Makes the names of namespace hs::engine known as incomplete types, which is enough to declare
// pointers, references and function parameters of them. Code that derives from one, creates it,
// takes its size or reaches a member must include the definition. Each name has to be declared in
// the same namespace as its definition, or it becomes a different type.
class HSObject;
class HSBase;
class HSThread;
class HSThreadMsg;
class HSWebsocketMsg;
class HSWebsocketClient;
class HSEventNotifier;
class IHSEventCallBack;
class IHSEventHandler;
class HSPromisedReply;
class HSServerMsgHandler;
class HSConcurrentFuturesMap;
class HSEngine;
class HSTopic;
class HSStorage;
class HSMEMStorage;
class HSRestApi;
class MsgGetMeta;
struct MsgSetMeta;
class MsgClientHi;
class MsgClientLogin;
class MsgClientAcc;
class MsgClientSub;
class MsgClientGet;
class MsgClientSet;
class MsgClientPub;
class MsgClientNote;
class MsgClientDel;
class ServerMessage;
class MsgServerCtrl;
class MsgServerMeta;
class MsgServerData;
class MsgServerPres;
class MsgServerInfo;
class MsgTopicInfo;
class Description;
class Subscription;
class VCard;
class Photo;
class PrivateType;
class Defacs;
// Keep struct or class the same as in the definition: the language accepts a mix, but the
// Microsoft compiler puts the keyword into mangled names.
struct HSError;
struct HSMessageBody;
struct HSGroupMemberInfo;
struct HSConversationInfo;
struct HSUserInfo;
struct HSAllGroupInfo;
struct HSTXTMessage;
struct HSMessagesReceived;
struct HSMessageSendBlock;
struct HSRestAppLoginReq;
struct HSRestAppAnonymousLoginReq;
struct RestLocateReq;
struct RestLocateAnonymousReq;
struct HSRestPasswordReq;
struct HSRestUserDisplayName;
struct HSRestError;
struct RestLocateResp;
struct RestAppLoginResp;
struct RestAppAnonymousLoginResp;
struct RestUser;
class HSHttpClient;
class HSLoginManager;
class HSAccountTarget;
class HSAccountAnswers;
class HSAccountReporter;
class HSAccountRequests;

} // namespace hs::engine
