-- The mixed load: what a crowd of logged-in clients sends, in rough proportion. Most requests
-- are message polls and presence reports, every few a hall reload, now and then a chat
-- message, rarely a task published or a log-in (each of which costs a full password hash).
-- The log-ins are of another publisher than the one who chats and publishes: every log-in
-- ends its member's least recently used session beyond the bound.
-- wrk -s mixed.lua URL -- POLLER_TOKEN PUBLISHER_TOKEN POLLER_ID TASK_ID

local pollerToken, publisherToken, pollerId, taskId
local form = { ["Content-Type"] = "application/x-www-form-urlencoded" }

function init(args)
  pollerToken, publisherToken, pollerId, taskId = args[1], args[2], args[3], args[4]
  math.randomseed(os.time() + math.floor(os.clock() * 1000000))
end

function request()
  local r = math.random(1000)
  if r <= 2 then
    return wrk.format("GET", "/user?username=13800138001&password=bench")
  elseif r <= 5 then
    return wrk.format("POST", "/task?token=" .. publisherToken, form, "price=99,188&note=mixed load")
  elseif r <= 55 then
    return wrk.format("POST", "/chat?token=" .. publisherToken, form,
      "Content=still there?&Receiver=" .. pollerId .. "&RelateTask=" .. taskId)
  elseif r <= 205 then
    return wrk.format("GET", "/tasks?price=")
  elseif r <= 405 then
    return wrk.format("GET", "/user/update?token=" .. publisherToken)
  else
    return wrk.format("GET", "/get-message?token=" .. pollerToken)
  end
end
