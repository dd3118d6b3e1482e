function t = Type(varargin)
  t = struct('type', 'Type', 'args', {varargin});
end
