function t = Double(varargin)
  t = struct('type', 'Double', 'args', {varargin});
end
